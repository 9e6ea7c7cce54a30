/*
 * Runs the screen-cast recorder's real gst-launch-1.0 argument list with the portal stream swapped
 * for a test picture and the microphone swapped for a test tone, then probes each movie for its
 * size, codecs and length. Each case names a screen, an area on it, an output name and whether
 * sound is wanted. The test is skipped where gst-launch-1.0 is not on PATH.
 */
#include "platform/screen/ScreenCastRecorder.h"
#include "tests/capture/ScreenRecording/MediaFiles.h"
#include "tests/support/QtPrinters.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The recorder's own pipeline with a test picture of the screen's size in place of the portal's stream, which only a
// Wayland desktop has; the rest (crop, rate, encoder, file) runs as it does there.
bool recordTestPicture(const ScreenRecorder::Request &request, bool sound, QString *errors)
{
    QStringList arguments = ScreenCastRecorder::arguments(request, 3, 42, sound);
    // Everything from pipewiresrc up to, but not including, the next "!" is removed, so that link
    // stays. The four inserts at the same index go in reverse, leaving "videotestsrc
    // num-buffers=60 ! caps" in front of it.
    const qsizetype source = arguments.indexOf("pipewiresrc");
    const qsizetype link = arguments.indexOf("!", source);
    arguments.remove(source, link - source);
    arguments.insert(source, QStringLiteral("video/x-raw,format=BGRx,width=%1,height=%2,framerate=60/1")
                                 .arg(request.screen.width())
                                 .arg(request.screen.height()));
    arguments.insert(source, "!");
    arguments.insert(source, "num-buffers=60");
    arguments.insert(source, "videotestsrc");
    if (sound) {
        const qsizetype microphone = arguments.indexOf("pulsesrc");
        // The argument after pulsesrc is overwritten too, with the buffer count.
        arguments.replace(microphone, "audiotestsrc");
        // A second of sound in buffers of 1024 samples at 44.1 kHz.
        arguments.replace(microphone + 1, "num-buffers=43");
    }
    QProcess gst;
    gst.start(QStandardPaths::findExecutable("gst-launch-1.0"), arguments);
    // A true result needs the process to end within a minute, normally, with exit code 0; stderr
    // is handed back either way for the failure message.
    const bool ended = gst.waitForFinished(60000);
    *errors = QString::fromUtf8(gst.readAllStandardError());
    return ended && gst.exitStatus() == QProcess::NormalExit && gst.exitCode() == 0;
}

}

TEST(ScreenCastPipeline, RecordsTheRequestedAreaOfTheStreamIntoTheMovieThePathNames)
{
    if (QStandardPaths::findExecutable("gst-launch-1.0").isEmpty())
        GTEST_SKIP() << "GStreamer's gst-launch-1.0 is not installed";
    QTemporaryDir folder;
    // The quoted name holds quotes, a "!" link, a second filesink and a backslash, yet it must
    // still reach the file sink as one location.
    const struct
    {
        const char *what;
        QRect screen;
        QRect area;
        const char *name;
        bool sound;
    } cases[] = {
        {"the whole screen", QRect(0, 0, 640, 360), QRect(0, 0, 640, 360), "whole.mov", false},
        {"an area of a second screen", QRect(640, 0, 640, 360), QRect(700, 40, 320, 200), "area.mov", false},
        {"a name the pipeline's parser reads", QRect(0, 0, 320, 240), QRect(0, 0, 320, 240),
         "a \"quoted\" name ! filesink location=elsewhere \\ x.mov", false},
        {"with sound", QRect(0, 0, 320, 240), QRect(10, 10, 200, 100), "sound.mov", true},
    };
    for (const auto &c : cases) {
        const QString path = folder.filePath(QString::fromUtf8(c.name));
        QString errors;
        ASSERT_TRUE(recordTestPicture({c.screen, c.area, true, c.sound, path}, c.sound, &errors)) << c.what << qPrintable(errors);
        const MediaInfo info = MediaFiles::probe(path);
        EXPECT_EQ(info.size, c.area.size()) << c.what;
        EXPECT_EQ(info.streams.value(0), "video h264") << c.what;
        EXPECT_EQ(info.streams.contains("audio pcm_s16le"), c.sound) << c.what << qPrintable(info.streams.join(", "));
        // 60 pictures at 60 a second become a second at 30.
        EXPECT_NEAR(info.duration, 1.0, 0.05) << c.what;
    }
    // Exactly one file per case shows that the odd name made no second file or differently named
    // file.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), std::size(cases));
}
