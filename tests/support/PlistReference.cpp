#include "tests/support/PlistReference.h"

#include <QProcess>

QString PlistReference::run(const QStringList &arguments)
{
    const QString script = qEnvironmentVariable("FERRYWING_SOURCE_DIR") + "/tests/support/plist_reference.py";
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start("python3", QStringList{script} + arguments);
    if (!process.waitForFinished(30000)) {
        return QStringLiteral("python3 did not run: %1").arg(process.errorString());
    }
    const QString output = QString::fromUtf8(process.readAll());
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0) {
        return {};
    }
    return output.isEmpty() ? QStringLiteral("exit code %1").arg(process.exitCode()) : output;
}
