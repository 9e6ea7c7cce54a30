/*
 * Tests the conversion of a recorded movie to MPEG-4 and to GIF. The tests check the stream layout
 * and even size, the duration against the movie or the recorded time, the bit rate, failures,
 * replacement of earlier output and the time limit. A fake ffmpeg takes over only inside the scope
 * of a FakeFfmpeg where a failure, a hang or an empty run is needed. convert runs one MPEG-4
 * conversion and collects its callbacks in a shared Outcome. It waits up to the limit plus ten
 * seconds, then 100 ms more, so that a second callback would be counted. leftovers() looks in the
 * test's temporary folder for partial "*.part.*" files, which no conversion may leave.
 */
#include "capture/ScreenRecording/GifConversion.h"
#include "capture/ScreenRecording/QVConvertAsset.h"
#include "tests/capture/ScreenRecording/FakeFfmpeg.h"
#include "tests/capture/ScreenRecording/LogLines.h"
#include "tests/capture/ScreenRecording/MediaFiles.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <optional>
#include <utility>

namespace {

// Two minutes per conversion; convert's wait adds ten seconds, so the converter's own limit is
// reached first.
constexpr int limitMs = 120000;

// Which callbacks ran, and whether on the main thread.
struct Outcome
{
    int successes = 0;
    int failures = 0;
    // Starts true and is cleared by any callback that runs off the main thread, so one such call
    // is enough to fail.
    bool onMainThread = true;

    int calls() const { return successes + failures; }
};

class ConversionTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { LogLines::setUp(); }

    QString file(const QString &name) const { return m_folder.filePath(name); }
    QStringList leftovers() const { return QDir(m_folder.path()).entryList({"*.part.*"}, QDir::Files); }

    Outcome convert(const QString &source, const QString &output, bool compression, int timeoutMs = limitMs)
    {
        // Shared so that the callbacks keep the counters alive even if one runs after convert has
        // returned.
        auto outcome = std::make_shared<Outcome>();
        QVConvertAsset converter;
        const auto onMain = [outcome] { outcome->onMainThread &= QThread::currentThread() == qApp->thread(); };
        converter.setSuccessBlock([outcome, onMain] { ++outcome->successes; onMain(); });
        converter.setFailureBlock([outcome, onMain] { ++outcome->failures; onMain(); });
        converter.convertAsset(source, output, compression, timeoutMs);
        (void)QTest::qWaitFor([outcome] { return outcome->calls() > 0; }, timeoutMs + 10000);
        QTest::qWait(100);  // a second callback would come now
        return *outcome;
    }

    QTemporaryDir m_folder;
};


TEST_F(ConversionTest, Mpeg4HasH264InYuv420pAtEvenSizeAndAacOnlyWithSound)
{
    const struct
    {
        const char *what;
        QSize source;
        bool sound;
        QSize size;
        QStringList streams;
    } cases[] = {
        {"with sound", QSize(1280, 800), true, QSize(1280, 800), {"video h264", "audio aac"}},
        {"without sound", QSize(1280, 800), false, QSize(1280, 800), {"video h264"}},
        {"odd size", QSize(1281, 801), false, QSize(1280, 800), {"video h264"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(MediaFiles::makeMovie(file("in.mov"), c.source, 2, c.sound));
        const Outcome outcome = convert(file("in.mov"), file("out.mp4"), true);
        EXPECT_EQ(outcome.successes, 1);
        EXPECT_EQ(outcome.failures, 0);
        EXPECT_TRUE(outcome.onMainThread);
        const MediaInfo info = MediaFiles::probe(file("out.mp4"));
        EXPECT_EQ(info.streams, c.streams);
        EXPECT_EQ(info.size, c.size);
        EXPECT_EQ(info.pixelFormat, "yuv420p");
        if (c.sound) {
            EXPECT_EQ(info.sampleRate, 44100);
            EXPECT_EQ(info.channels, 2);
        }
        // Bytes 4 to 7 of an MPEG-4 file name its first box, which must be ftyp.
        EXPECT_EQ(MediaFiles::head(file("out.mp4"), 12).mid(4, 4), "ftyp");
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
    }
}

TEST_F(ConversionTest, ResultsLastAsLongAsTheMovieStillOrNot)
{
    constexpr double movieFrame = 1.0 / 30;
    const struct
    {
        const char *what;
        double stillBefore;
        int movingFrames;
        double stillAfter;
    } cases[] = {
        {"still", 0, 1, 4},
        {"moving only at the start", 0, 45, 2.5},
        {"moving only at the end", 2.5, 45, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(MediaFiles::makeScreenMovie(file("in.mov"), QSize(640, 360), c.stillBefore, c.movingFrames,
                                                c.stillAfter));
        // For example, "moving only at the start" lasts 0 + 45/30 + 2.5 = 4 s, and "still" 0 +
        // 1/30 + 4 ≈ 4.03 s.
        const double length = c.stillBefore + c.movingFrames * movieFrame + c.stillAfter;
        ASSERT_EQ(convert(file("in.mov"), file("out.mp4"), true).successes, 1);
        std::optional<bool> gifMade;
        GifConversion gif;
        gif.convert(file("in.mov"), limitMs, [&gifMade](bool succeeded, const QString &) { gifMade = succeeded; });
        ASSERT_TRUE(QTest::qWaitFor([&gifMade] { return gifMade.has_value(); }, limitMs));
        ASSERT_TRUE(*gifMade);
        // The GIF lands next to the movie as in.gif and is checked to its own frame of 1/15 s, the
        // MPEG-4 to 1/30 s.
        for (const auto &[result, frame] : {std::pair{file("out.mp4"), movieFrame}, std::pair{file("in.gif"), 1.0 / 15}}) {
            SCOPED_TRACE(result.toStdString());
            EXPECT_NEAR(MediaFiles::probe(result).duration, length, frame);
            const QList<StillStretch> stills = MediaFiles::stillStretches(result);
            ASSERT_FALSE(stills.isEmpty());
            // The last moving frame shows until the end; the still start lasts until the second moving frame.
            if (c.stillAfter > 0) {
                // For "moving only at the start", the still end begins at 0 + 44/30 ≈ 1.47 s,
                // where the 45th frame appears.
                EXPECT_NEAR(stills.last().start, c.stillBefore + (c.movingFrames - 1) * movieFrame, frame);
            }
            if (c.stillBefore > 0) {
                // For "moving only at the end", the still start ends at 2.5 + 1/30 ≈ 2.53 s.
                EXPECT_NEAR(stills.first().end, c.stillBefore + movieFrame, frame);
            }
        }
    }
}

// The encoder saw the stop early or late: the result lasts as long as the recording, its last frame held, none after.
TEST_F(ConversionTest, ResultsLastAsLongAsTheRecordingWhateverTheMovieHolds)
{
    constexpr double movieSeconds = 2;
    const struct
    {
        const char *what;
        double recorded;
        double length;
    } cases[] = {
        {"recorded time not known", 0, movieSeconds},
        {"movie ended before the stop", 2.6, 2.6},
        {"movie ended after the stop", 1.4, 1.4},
    };
    // One movie of 60 moving frames, 2 s at 30 frames a second, serves every case; a recorded time
    // of 0 leaves the movie's own length.
    ASSERT_TRUE(MediaFiles::makeScreenMovie(file("in.mov"), QSize(640, 360), 0, 60, 0));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QVConvertAsset converter;
        std::optional<bool> mpeg4Made;
        converter.setSuccessBlock([&mpeg4Made] { mpeg4Made = true; });
        converter.setFailureBlock([&mpeg4Made] { mpeg4Made = false; });
        // Both conversions run at once from the same movie and are awaited together.
        converter.convertAsset(file("in.mov"), file("out.mp4"), true, limitMs, c.recorded);
        std::optional<bool> gifMade;
        GifConversion gif;
        const auto gifEnded = [&gifMade](bool succeeded, const QString &) { gifMade = succeeded; };
        gif.convert(file("in.mov"), limitMs, gifEnded, c.recorded);
        ASSERT_TRUE(QTest::qWaitFor([&] { return mpeg4Made.has_value() && gifMade.has_value(); }, limitMs));
        ASSERT_TRUE(*mpeg4Made && *gifMade);
        const std::pair<QString, double> results[] = {{file("out.mp4"), 1.0 / 30}, {file("in.gif"), 1.0 / 15}};
        for (const auto &[result, frame] : results) {
            SCOPED_TRACE(result.toStdString());
            EXPECT_NEAR(MediaFiles::probe(result).duration, c.length, frame);
            // The movie moves in every frame: what it lacked shows its last frame, still.
            const QList<StillStretch> stills = MediaFiles::stillStretches(result);
            // With 2.6 s recorded, the frame at 2 − 1/30 ≈ 1.97 s holds for the missing 0.6 s;
            // with 1.4 s the movie is cut, so no frame stays still.
            if (c.length > movieSeconds) {
                ASSERT_FALSE(stills.isEmpty());
                EXPECT_NEAR(stills.last().start, movieSeconds - 1.0 / 30, frame);
            } else {
                EXPECT_TRUE(stills.isEmpty());
            }
        }
    }
}

TEST_F(ConversionTest, HighQualityDoublesTheBitRateOfTheCompressedForm)
{
    ASSERT_TRUE(MediaFiles::makeMovie(file("noise.mov"), QSize(640, 360), 5, false, true));
    ASSERT_EQ(convert(file("noise.mov"), file("compressed.mp4"), true).successes, 1);
    ASSERT_EQ(convert(file("noise.mov"), file("hq.mp4"), false).successes, 1);
    const qint64 compressed = MediaFiles::probe(file("compressed.mp4")).videoBitRate;
    const qint64 hq = MediaFiles::probe(file("hq.mp4")).videoBitRate;
    // 2097152 is 2 × 1024 × 1024; the compressed form must land within 30% of it, and high quality
    // at least 1.5 times the compressed rate.
    EXPECT_NEAR(double(compressed), 2097152.0, 2097152.0 * 0.3);
    EXPECT_GE(double(hq), 1.5 * double(compressed));
}

TEST_F(ConversionTest, FailuresCallOnlyTheFailureBlockAndLeaveNoOutput)
{
    ASSERT_TRUE(MediaFiles::makeMovie(file("in.mov"), QSize(320, 240), 1, false));
    // 4096 bytes of 'x' make a source file that holds no movie.
    TestFiles::write(file("corrupt.mov"), QByteArray(4096, 'x'));
    const struct
    {
        const char *what;
        QString source;
        QString output;
    } cases[] = {
        {"missing output folder", file("in.mov"), file("missing/out.mp4")},
        {"corrupt movie", file("corrupt.mov"), file("out.mp4")},
        {"missing movie", file("gone.mov"), file("out.mp4")},
    };
    // In each case, the missing output folder, the source that is no movie and the absent source,
    // only the failure block runs, once, on the main thread, and neither the output nor a partial
    // file remains.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome outcome = convert(c.source, c.output, true);
        EXPECT_EQ(outcome.failures, 1);
        EXPECT_EQ(outcome.successes, 0);
        EXPECT_TRUE(outcome.onMainThread);
        EXPECT_FALSE(QFile::exists(c.output));
        EXPECT_TRUE(leftovers().isEmpty());
    }
    EXPECT_TRUE(LogLines::contain("Converting error: "));
}

TEST_F(ConversionTest, AnExistingOutputIsReplacedOnlyOnSuccess)
{
    ASSERT_TRUE(MediaFiles::makeMovie(file("in.mov"), QSize(320, 240), 1, false));
    // The earlier content must survive a failed run byte for byte and be gone after a successful
    // one, with the removal logged.
    TestFiles::write(file("out.mp4"), "an earlier file");
    {
        // The fake ffmpeg applies only inside this block, so the second conversion below runs
        // without it.
        const FakeFfmpeg fake(FakeFfmpeg::Mode::FailConversion);
        EXPECT_EQ(convert(file("in.mov"), file("out.mp4"), true).failures, 1);
    }
    EXPECT_EQ(MediaFiles::head(file("out.mp4"), 100), "an earlier file");
    EXPECT_EQ(convert(file("in.mov"), file("out.mp4"), true).successes, 1);
    EXPECT_EQ(MediaFiles::probe(file("out.mp4")).size, QSize(320, 240));
    EXPECT_TRUE(LogLines::contain("Removing: " + file("out.mp4")));
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(ConversionTest, AHangingFfmpegIsStoppedAtTheTimeLimit)
{
    ASSERT_TRUE(MediaFiles::makeMovie(file("in.mov"), QSize(320, 240), 1, false));
    const FakeFfmpeg fake(FakeFfmpeg::Mode::HangConversion);
    QElapsedTimer timer;
    timer.start();
    // With a 1.5 s limit, the hanging conversion must be ended and reported as a failure well
    // within 10 s; the GIF conversion then gets the same limit.
    EXPECT_EQ(convert(file("in.mov"), file("out.mp4"), true, 1500).failures, 1);
    EXPECT_LT(timer.elapsed(), 10000);

    bool gifEnded = false;
    GifConversion gif;
    // gifEnded turns true only on failure, so a success would keep the wait running to its 10 s
    // end and fail the expectation.
    gif.convert(file("in.mov"), 1500, [&gifEnded](bool succeeded, const QString &) { gifEnded = !succeeded; });
    EXPECT_TRUE(QTest::qWaitFor([&gifEnded] { return gifEnded; }, 10000));
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(ConversionTest, GifIsAnimatedNextToTheMovieAndReplacesAnEarlierOne)
{
    // A folder name holding ".mov" must not change where the GIF goes.
    ASSERT_TRUE(QDir(m_folder.path()).mkpath("a.mov.folder"));
    // The movie lies in a folder whose name holds ".mov", so only the file's own extension may
    // change to .gif.
    const QString movie = file("a.mov.folder/Screen-Recording-2026-01-02-03-04-05.mov");
    const QString expected = file("a.mov.folder/Screen-Recording-2026-01-02-03-04-05.gif");
    ASSERT_TRUE(MediaFiles::makeMovie(movie, QSize(320, 240), 2, false));
    // An earlier GIF at the target must be overwritten; the header check below fails if it stays.
    TestFiles::write(expected, "left by an upload that failed");
    QString written;
    bool ended = false;
    GifConversion gif;
    gif.convert(movie, limitMs, [&](bool succeeded, const QString &path) {
        ended = true;
        EXPECT_TRUE(succeeded);
        written = path;
    });
    ASSERT_TRUE(QTest::qWaitFor([&ended] { return ended; }, limitMs));
    EXPECT_EQ(written, expected);
    // A GIF89a header and more than one frame show that the GIF is animated.
    EXPECT_EQ(MediaFiles::head(expected, 6), "GIF89a");
    EXPECT_GT(MediaFiles::probe(expected).frames, 1);
    EXPECT_TRUE(LogLines::contain("Successfully performed task: "));
}

TEST_F(ConversionTest, GifOutcomeFollowsFfmpegsExitStatus)
{
    ASSERT_TRUE(MediaFiles::makeMovie(file("in.mov"), QSize(320, 240), 1, false));
    // Exit 1 fails, while exit 0 counts as success even with no GIF written; either way no in.gif
    // exists and the movie is kept.
    const struct
    {
        const char *what;
        FakeFfmpeg::Mode mode;
        bool succeeded;
    } cases[] = {
        {"exit 1", FakeFfmpeg::Mode::FailConversion, false},
        {"exit 0 without a file", FakeFfmpeg::Mode::ConvertNothing, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const FakeFfmpeg fake(c.mode);
        std::optional<bool> outcome;
        GifConversion gif;
        gif.convert(file("in.mov"), limitMs, [&outcome](bool succeeded, const QString &) { outcome = succeeded; });
        ASSERT_TRUE(QTest::qWaitFor([&outcome] { return outcome.has_value(); }, limitMs));
        EXPECT_EQ(*outcome, c.succeeded);
        EXPECT_FALSE(QFile::exists(file("in.gif")));
        EXPECT_TRUE(QFile::exists(file("in.mov")));
    }
    EXPECT_TRUE(LogLines::contain("Error while performing task: "));
}

}  // namespace
