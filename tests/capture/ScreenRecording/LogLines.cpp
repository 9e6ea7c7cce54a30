/*
 * Points the program's log at one temporary folder kept for the whole test run, and reads every
 * file in it back to look for text.
 */
#include "tests/capture/ScreenRecording/LogLines.h"

#include "platform/base/Log.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

QTemporaryDir &folder()
{
    static QTemporaryDir logs;
    return logs;
}

QString allLines()
{
    QString lines;
    const QDir dir(folder().path());
    for (const QString &name : dir.entryList(QDir::Files)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            lines += QString::fromUtf8(file.readAll());
    }
    return lines;
}

}

void LogLines::setUp()
{
    Log::setUp(folder().path());
}

bool LogLines::contain(const QString &text)
{
    // Rereads every file on each poll until the text shows or 2500 ms pass.
    return QTest::qWaitFor([&text] { return allLines().contains(text); }, 2500);
}
