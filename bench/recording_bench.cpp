// The screen recorder's ffmpeg work driven as the tray program drives it, for bench/recording.sh:
//   recording_bench mp4-arguments MOVIE   the arguments of the MPEG-4 re-encoding, one a line, up to the output
//   recording_bench mp4 MOVIE OUTPUT      re-encodes as the recorder does
//   recording_bench gif MOVIE             converts to MOVIE's name with ".gif" as the recorder does
//   recording_bench record SECONDS WxH OUTPUT
//                                         records the X screen of $DISPLAY, printing this process's own resident
//                                         memory each second and the encoder's at the end
#include "capture/ScreenRecording/GifConversion.h"
#include "capture/ScreenRecording/QVConvertAsset.h"
#include "platform/screen/ScreenAreaRecorder.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTimer>

#include <cstdio>

namespace {

constexpr int limitMs = 600000;

double residentMib(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QRegularExpressionMatch match =
        QRegularExpression("VmRSS:\\s+(\\d+)").match(QString::fromLatin1(status.readAll()));
    return match.captured(1).toDouble() / 1024;
}

// The encoder: the one child of this process.
qint64 childPid()
{
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(QCoreApplication::applicationPid()));
    if (!children.open(QIODevice::ReadOnly))
        return 0;
    return QString::fromLatin1(children.readAll()).split(' ', Qt::SkipEmptyParts).value(0).toLongLong();
}

int record(int seconds, const QString &size, const QString &output)
{
    const QStringList wh = size.split('x');
    ScreenAreaRecorder recorder;
    int status = 1;
    QObject::connect(&recorder, &ScreenAreaRecorder::finished, [&status](const QString &error) {
        if (!error.isEmpty())
            std::fprintf(stderr, "%s\n", qPrintable(error));
        status = error.isEmpty() ? 0 : 1;
        QCoreApplication::exit(status);
    });
    recorder.start({qEnvironmentVariable("DISPLAY"), QRect(0, 0, wh.value(0).toInt(), wh.value(1).toInt()), true,
                    false, output});
    int elapsed = 0;
    QTimer sampling;
    QObject::connect(&sampling, &QTimer::timeout, [&] {
        std::printf("second %d: own %.1f MiB\n", elapsed, residentMib(QCoreApplication::applicationPid()));
        if (++elapsed > seconds) {
            std::printf("encoder: %.1f MiB\n", residentMib(childPid()));
            sampling.stop();
            recorder.stop();
        }
    });
    sampling.start(1000);
    QCoreApplication::exec();
    return status;
}

}

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const QString mode = arguments.value(1);
    if (mode == "mp4-arguments") {
        for (const QString &argument : QVConvertAsset::arguments(arguments.value(2), true))
            std::printf("%s\n", qPrintable(argument));
        return 0;
    }
    if (mode == "record")
        return record(arguments.value(2).toInt(), arguments.value(3), arguments.value(4));
    int status = 1;
    QVConvertAsset mpeg4;
    GifConversion gif;
    if (mode == "mp4") {
        mpeg4.setSuccessBlock([&status] { status = 0; QCoreApplication::quit(); });
        mpeg4.setFailureBlock([] { QCoreApplication::quit(); });
        mpeg4.convertAsset(arguments.value(2), arguments.value(3), true, limitMs);
    } else if (mode == "gif") {
        gif.convert(arguments.value(2), limitMs, [&status](bool succeeded, const QString &) {
            status = succeeded ? 0 : 1;
            QCoreApplication::quit();
        });
    } else {
        std::fprintf(stderr, "usage: recording_bench mp4-arguments|mp4|gif|record ...\n");
        return 2;
    }
    QCoreApplication::exec();
    return status;
}
