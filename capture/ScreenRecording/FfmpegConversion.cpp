/*
 * Runs ffmpeg once through a ChildProcess that always writes to a partial file beside the output,
 * and renames that file over the output only after a clean exit. command() builds the full
 * argument list, and start() hands everything but the program name to the process. Its completion
 * callback fills a Result, deletes any leftover partial file and calls back. The partial path is
 * member state set by start(), which removePartialFile() and the destructor rely on, so one object
 * serves one run at a time.
 */
#include "capture/ScreenRecording/FfmpegConversion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdio>

namespace {

const QStringList quietAndNeverAsking{"-nostdin", "-hide_banner", "-loglevel", "error", "-y"};

}

FfmpegConversion::FfmpegConversion(QObject *parent) : QObject(parent)
{
}

FfmpegConversion::~FfmpegConversion()
{
    // An object destroyed mid-run stops ffmpeg and deletes what it had written so far; a run that
    // has finished already cleaned up in its callback.
    if (m_process.isRunning()) {
        m_process.abort();
        removePartialFile();
    }
}

QString FfmpegConversion::program()
{
    return QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
}

QString FfmpegConversion::partialPath(const QString &outputPath)
{
    const QFileInfo output(outputPath);
    // Example: /r/clip.mp4 becomes /r/clip.part.mp4, and completeBaseName keeps every dot but the
    // last.
    return output.dir().filePath(output.completeBaseName() + QStringLiteral(".part.") + output.suffix());
}

QStringList FfmpegConversion::command(const QStringList &arguments, const QString &outputPath)
{
    const QString ffmpeg = program();
    // The program falls back to its bare name so the list is still whole when ffmpeg is not found.
    // The partial path always comes last, after the caller's arguments.
    return QStringList{ffmpeg.isEmpty() ? QStringLiteral("ffmpeg") : ffmpeg} + quietAndNeverAsking + arguments
        + QStringList{partialPath(outputPath)};
}

QString FfmpegConversion::recordedLengthFilters(double seconds)
{
    if (seconds <= 0)
        return {};
    // The encoder may have seen the stop late, with frames after it, or early, without the last ones.
    const QString length = QString::number(seconds, 'f', 3);
    // tpad clones the last frame for up to the given length, and trim then cuts at exactly that
    // length, so a short stream is padded and a long one cut. The trailing comma lets the caller's
    // own filters follow in the same chain.
    return QStringLiteral("tpad=stop_mode=clone:stop_duration=%1,trim=duration=%1,").arg(length);
}

void FfmpegConversion::start(const QStringList &arguments, const QString &outputPath, int timeoutMs,
                             Finished finished)
{
    m_partialPath = partialPath(outputPath);
    const QStringList all = command(arguments, outputPath);
    // The list's first element is the program itself, so it is dropped and program() is passed
    // separately.
    m_process.start(program(), all.mid(1), timeoutMs,
                    [this, outputPath, finished = std::move(finished), all](const ChildProcess::Result &ran) {
                        Result result{ran.succeeded, false, ran.summary(), all};
                        // A clean exit with no partial file is still reported as an error, with
                        // written left false.
                        if (ran.succeeded && QFileInfo::exists(m_partialPath)) {
                            // rename() replaces the final name in one step, so it never names a half file.
                            result.written = std::rename(QFile::encodeName(m_partialPath).constData(),
                                                         QFile::encodeName(outputPath).constData())
                                == 0;
                            if (!result.written)
                                result.error = QStringLiteral("%1 could not be renamed to %2").arg(m_partialPath, outputPath);
                        } else if (ran.succeeded) {
                            result.error = QStringLiteral("ffmpeg wrote no file");
                        }
                        // Runs in every outcome; after a successful rename nothing is left at the
                        // partial path.
                        removePartialFile();
                        finished(result);
                    });
}

void FfmpegConversion::removePartialFile()
{
    QFile::remove(m_partialPath);
}
