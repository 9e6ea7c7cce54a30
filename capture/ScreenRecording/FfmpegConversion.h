#pragma once

#include "platform/process/ChildProcess.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// One run of the ffmpeg program that writes one file. ffmpeg writes under a temporary name next to the file, which
// takes the final name (replacing what was there) only when ffmpeg succeeded; a failed, timed-out or abandoned run
// leaves nothing half-written. Never asks anything on its standard input. The answer comes on the main thread.
class FfmpegConversion : public QObject
{
    Q_OBJECT
public:
    struct Result
    {
        bool succeeded = false;  // ffmpeg ended with status 0
        bool written = false;    // and the file is in place
        QString error;           // with what ffmpeg printed
        QStringList command;     // the program and its arguments
    };
    using Finished = std::function<void(const Result &result)>;

    explicit FfmpegConversion(QObject *parent = nullptr);
    ~FfmpegConversion() override;

    // The path ffmpeg is found at now, empty when it is not installed.
    static QString program();
    // arguments: all but the output, which follows them.
    void start(const QStringList &arguments, const QString &outputPath, int timeoutMs, Finished finished);
    // The program and every argument that start() runs it with.
    static QStringList command(const QStringList &arguments, const QString &outputPath);
    // The video filters, to come first, that make a recording last the seconds it was recorded: its last frame held
    // until then, and nothing after. None for 0, when the recorded time is not known.
    static QString recordedLengthFilters(double seconds);

private:
    static QString partialPath(const QString &outputPath);
    void removePartialFile();

    ChildProcess m_process;
    QString m_partialPath;
};
