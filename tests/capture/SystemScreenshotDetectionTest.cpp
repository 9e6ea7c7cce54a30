#include "capture/CaptureSettings.h"
#include "capture/SystemScreenshotDetection.h"
#include "core/SecureDefaults.h"
#include "platform/base/Clock.h"
#include "platform/files/FileLocations.h"
#include "platform/plist/UserDefaults.h"
#include "tests/capture/CaptureFixture.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestFiles.h"
#include "upload/UploadSettings.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Long enough for a file to settle and its upload to end, had it been taken for a screenshot.
constexpr int quietMs = 3000;

class SystemScreenshotDetectionTest : public CaptureFixture
{
protected:
    void SetUp() override
    {
        CaptureFixture::SetUp();
        QDir(picturesFolder()).removeRecursively();
        m_image = m_source.filePath("source.png");
        pattern(QSize(32, 24)).save(m_image);
    }

    static QString picturesFolder() { return QDir(TestEnvironment::home()).filePath("Pictures"); }

    void watch(const QString &folder, bool removeAfterUpload = false)
    {
        SecureDefaults &settings = SecureDefaults::shared();
        settings.setValue(CaptureSettings::legacyScreenshotEnabled, true);
        settings.setValue(CaptureSettings::legacyScreenshotDirectory, folder.toUtf8());
        settings.setValue(UploadSettings::legacyScreenshotRemove, removeAfterUpload);
        m_detection.reloadObserverStatus();
    }

    QString copyIn(const QString &name) const
    {
        const QString path = QDir(m_folder.path()).filePath(name);
        QFile::copy(m_image, path);
        return path;
    }

    // The private copies the uploads were sent from that are still there.
    static QStringList privateCopies()
    {
        QStringList copies;
        QDirIterator files(FileLocations::temporaryDirectory(), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext())
            copies << files.next();
        return copies.filter(QStringLiteral("/copy-"));
    }

    QByteArray imageBytes() const
    {
        QFile file(m_image);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

    QTemporaryDir m_source;
    QTemporaryDir m_folder;
    QString m_image;
    SystemScreenshotDetection m_detection;
};


TEST_F(SystemScreenshotDetectionTest, NewScreenshotIsUploadedOnceAndRemovedOnlyWhenSettingSaysSo)
{
    struct Case
    {
        const char *name;
        bool remove;
        bool uploaded;
    };
    const QList<Case> cases = {
        {"Screenshot from 2024-05-01 10-00-00.png", false, true},
        {"Screenshot_20240501_100000.png", true, true},
        {"Screenshot_2024-05-01_10-00-00.png", false, true},
        {"holiday.png", true, false},
        {"notes.txt", true, false},
    };
    int later = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        transport().reset();
        watch(m_folder.path(), c.remove);

        const QString path = copyIn(c.name);
        if (c.uploaded) {
            ASSERT_TRUE(waitForUploads(1));
            EXPECT_EQ(m_detection.mostRecentScreenshotFilename(), path);
        }
        // A later change to the same file is no new screenshot. A screenshot taken after it is the later event:
        // once that one is sent, anything made of the change or of a file that is no screenshot would have been.
        QFile(path).setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime);
        const QString laterPath =
            copyIn(QStringLiteral("Screenshot from 2024-05-02 10-00-%1.png").arg(later++, 2, 10, QChar('0')));
        ASSERT_TRUE(waitForUploads(c.uploaded ? 2 : 1));

        const QList<SentItem> sent = transport().items();
        ASSERT_EQ(sent.size(), c.uploaded ? 2 : 1);
        EXPECT_EQ(QFileInfo(sent.last().path).fileName(), QFileInfo(laterPath).fileName());
        if (c.uploaded) {
            EXPECT_EQ(QFileInfo(sent.first().path).fileName(), c.name);
            EXPECT_EQ(sent.first().bytes, imageBytes());
            EXPECT_TRUE(sent.first().screenshot);
            EXPECT_TRUE(sent.first().legacyScreenshot);
        }
        EXPECT_TRUE(waitFor([&] { return QFile::exists(path) == !(c.uploaded && c.remove); }));
        EXPECT_TRUE(waitFor([] { return privateCopies().isEmpty(); })) << privateCopies().join(' ').toStdString();
    }
}

TEST_F(SystemScreenshotDetectionTest, FileStillBeingWrittenIsUploadedWhole)
{
    watch(m_folder.path());
    const QByteArray content = imageBytes();
    QFile file(QDir(m_folder.path()).filePath("Screenshot from 2024-05-01 10-00-00.png"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content.left(content.size() / 2));
    file.flush();
    // Longer than one settle check, so a watch that took the first quiet check for the end would cut it short.
    QTest::qWait(1500);
    file.write(content.mid(content.size() / 2));
    file.close();

    ASSERT_TRUE(waitForUploads(1));
    EXPECT_EQ(transport().items().first().bytes, content);
}

TEST_F(SystemScreenshotDetectionTest, ScreenshotsOutsideTheRunningWatchAreNotUploaded)
{
    copyIn("Screenshot from 2024-05-01 09-00-00.png");
    watch(m_folder.path());
    // Reloads while the setting stays on (every activation of the application) keep the watch as it is.
    m_detection.reloadObserverStatus();
    SecureDefaults::shared().setValue(CaptureSettings::legacyScreenshotEnabled, false);
    m_detection.reloadObserverStatus();
    copyIn("Screenshot from 2024-05-01 11-00-00.png");
    QTest::qWait(quietMs);

    EXPECT_TRUE(transport().items().isEmpty());
    EXPECT_TRUE(m_detection.watchedFolders().isEmpty());
}

TEST_F(SystemScreenshotDetectionTest, OnlyScreenshotsYoungerThanAMinuteCount)
{
    struct Case
    {
        int ageSeconds;
        bool uploaded;
    };
    const QList<Case> cases = {{59, true}, {60, false}, {-5, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ageSeconds);
        transport().reset();
        const QString path = copyIn(QString("age %1.png").arg(c.ageSeconds));
        const QDateTime written = QFileInfo(path).lastModified();
        Clock::setNowForTesting([written, c] { return written.addSecs(c.ageSeconds); });

        m_detection.queryUpdated(path, QFileInfo(path).size());
        if (c.uploaded) {
            ASSERT_TRUE(waitForUploads(1));
        }
        flushMainThread();

        EXPECT_EQ(transport().items().size(), c.uploaded ? 1 : 0);
    }
}

TEST_F(SystemScreenshotDetectionTest, SameScreenshotReportedAgainIsNotUploadedAgain)
{
    const QString path = copyIn("Screenshot from 2024-05-01 10-00-00.png");

    m_detection.queryUpdated(path, QFileInfo(path).size());
    ASSERT_TRUE(waitForUploads(1));
    m_detection.queryUpdated(path, QFileInfo(path).size());
    QTest::qWait(500);
    flushMainThread();

    EXPECT_EQ(transport().items().size(), 1);
}

TEST_F(SystemScreenshotDetectionTest, WithoutChosenFolderPicturesAndItsScreenshotsFolderAreWatchedApart)
{
    const QDir pictures(picturesFolder());
    const QDir screenshots(pictures.filePath("Screenshots"));
    ASSERT_TRUE(screenshots.mkpath("."));
    QFile::copy(m_image, screenshots.filePath("Screenshot from 2024-05-01 09-00-00.png"));

    // A chosen folder that is gone is forgotten.
    watch(m_folder.path() + "/gone");
    EXPECT_EQ(m_detection.watchedFolders(), (QStringList{screenshots.path(), pictures.path()}));
    EXPECT_FALSE(SecureDefaults::shared().defaults().object(CaptureSettings::legacyScreenshotDirectory.key).isValid());

    QFile::copy(m_image, pictures.filePath("holiday.png"));
    QTest::qWait(300);
    QFile::copy(m_image, screenshots.filePath("Screenshot from 2024-05-01 11-00-00.png"));
    ASSERT_TRUE(waitForUploads(1));
    QTest::qWait(quietMs);

    ASSERT_EQ(transport().items().size(), 1);
    EXPECT_EQ(m_detection.mostRecentScreenshotFilename(),
              screenshots.filePath("Screenshot from 2024-05-01 11-00-00.png"));
    EXPECT_TRUE(alerts().isEmpty());
}

TEST_F(SystemScreenshotDetectionTest, NoFolderToWatchAsksForFolderOnce)
{
    SecureDefaults::shared().setValue(CaptureSettings::legacyScreenshotEnabled, true);

    m_detection.reloadObserverStatus();
    m_detection.reloadObserverStatus();
    flushMainThread();

    EXPECT_TRUE(m_detection.watchedFolders().isEmpty());
    ASSERT_EQ(alerts().size(), 1);
    EXPECT_EQ(alerts().first().message, "Please select the screenshot directory first.");
    EXPECT_EQ(alerts().first().informativeText,
              "You need to select the screenshot directory in the settings first. Otherwise, Ferrywing cannot access your screenshots.");
}

TEST_F(SystemScreenshotDetectionTest, ANameThatNoLongerLeadsToTheFileThatSettledSendsNothing)
{
    const QString secret = m_source.filePath("id_ed25519");
    ASSERT_TRUE(TestFiles::write(secret, "-----BEGIN OPENSSH PRIVATE KEY-----\n"));
    ASSERT_TRUE(QFile::setPermissions(secret, QFile::ReadOwner | QFile::WriteOwner));
    struct Case
    {
        const char *what;
        bool needsRoot;
        std::function<bool(const QString &path)> change;
    };
    const QList<Case> cases = {
        {"swapped for a link to a private file", false,
         [&](const QString &path) { return QFile::remove(path) && QFile::link(secret, path); }},
        {"swapped for a pipe", false,
         [](const QString &path) { return QFile::remove(path) && ::mkfifo(QFile::encodeName(path), 0600) == 0; }},
        {"grown since it settled", false,
         [](const QString &path) {
             QFile file(path);
             return file.open(QIODevice::Append) && file.write("more") == 4;
         }},
        {"handed to another account", true,
         [](const QString &path) { return ::chown(QFile::encodeName(path), 65534, 65534) == 0; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && ::geteuid() != 0)
            continue;
        transport().reset();
        const QString path = copyIn(QString("Screenshot %1.png").arg(c.what));
        const qint64 settled = QFileInfo(path).size();
        ASSERT_TRUE(c.change(path));

        m_detection.queryUpdated(path, settled);
        QTest::qWait(500);
        flushMainThread();

        EXPECT_TRUE(transport().items().isEmpty());
        EXPECT_NE(m_detection.mostRecentScreenshotFilename(), path);
        EXPECT_EQ(privateCopies(), QStringList());
    }
}

}  // namespace
