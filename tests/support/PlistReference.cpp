/*
 * Asks one long-lived Python reference process about property lists: each call writes its
 * arguments as a one-line JSON array and reads one JSON line back, so calls take turns over the
 * same pipe.
 */
#include "tests/support/PlistReference.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {

constexpr int answerLimitMs = 30000;

// One Python serves the whole suite: its start-up takes longer than most checks. It ends with the suite, when its
// standard input closes.
QProcess &reference()
{
    // The process is created on first use and never deleted, so no QProcess destructor kills it at
    // exit.
    static QProcess *const process = [] {
        auto *started = new QProcess;
        started->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        started->start("python3", {qEnvironmentVariable("FERRYWING_SOURCE_DIR") + "/tests/support/plist_reference.py",
                                   "serve"});
        started->waitForStarted();
        return started;
    }();
    return *process;
}

}

QString PlistReference::run(const QStringList &arguments)
{
    QProcess &process = reference();
    if (process.state() != QProcess::Running)
        return QStringLiteral("python3 did not run: %1").arg(process.errorString());
    process.write(QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact) + '\n');
    while (!process.canReadLine()) {
        if (!process.waitForReadyRead(answerLimitMs))
            return QStringLiteral("python3 did not answer: %1").arg(process.errorString());
    }
    const QJsonObject answer = QJsonDocument::fromJson(process.readLine()).object();
    // A missing or non-numeric status reads as -1, so a garbled answer never passes as agreement.
    const int status = answer.value("status").toInt(-1);
    if (status == 0)
        return {};
    const QString output = answer.value("output").toString();
    // An empty output falls back to the status, for example "exit code 2".
    return output.isEmpty() ? QStringLiteral("exit code %1").arg(status) : output;
}
