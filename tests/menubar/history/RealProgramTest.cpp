/*
 * Runs the whole tray program on an X display, uploading over scp to an sshd peer named in the
 * environment. InsideXvfb starts a virtual display and runs the RealProgram tests inside it;
 * outside that display, those tests skip. One TrayApplication is launched for the suite and
 * shared. Each test points it at a new scp connection whose folder lies in the peer user's home,
 * uploads files through the upload engine, and checks popover rows, the clipboard, server-side
 * files and the history window. Popover rows are found by walking all widgets and sorting the
 * visible ones by their screen position.
 */
#include "app/TransportSetUp.h"
#include "app/TrayApplication.h"
#include "core/connections/ConnectionStore.h"
#include "core/CoreStrings.h"
#include "core/history/HistoryStore.h"
#include "menubar/history/QVHistoryViewController.h"
#include "menubar/history/UploadIcon.h"
#include "menubar/popover/QVPopupViewController.h"
#include "menubar/popover/QVPreviewImageView.h"
#include "menubar/status/QVMenuBarPopoverItem.h"
#include "menubar/popover/QVRecentUploadsViewController.h"
#include "tests/support/BuildTree.h"
#include "tests/support/NotificationRecorder.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestPeers.h"
#include "tests/support/VirtualDisplay.h"
#include "upload/engine/UploadEngine.h"
#include "upload/UploadStrings.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <iostream>

// The program as it runs on a real X server, uploading to the loopback sshd: the popover's recent uploads, copying
// a row's link, deleting a row, and the history window.
namespace {

// Timeout in milliseconds for every wait on the program, the network and the display.
constexpr int waitMs = 60000;
// Upload links start with this base, which is the url setting of the connection made in SetUp.
const QString linkBase = QStringLiteral("https://files.example/history");

// VirtualDisplay::isInside checks this name to tell a run inside the virtual display from the
// outer run.
constexpr const char *marker = "FERRYWING_HISTORY_XVFB";

QString peer(const char *variable)
{
    return TestEnvironment::peer(variable);
}

QImage picture(QColor color)
{
    QImage image(320, 200, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// s_tray lives for the whole suite, so each test's SetUp resets the connection and history it
// relies on.
class RealProgram : public testing::Test, protected NotificationRecorder
{
protected:
    static void SetUpTestSuite()
    {
        // Outside the display nothing is launched, and SetUp then skips every test.
        if (!VirtualDisplay::isInside(marker))
            return;
        registerConnectors();
        s_tray = new TrayApplication;
        s_tray->launch();
    }
    static void TearDownTestSuite()
    {
        // Deleting a null pointer does nothing, which covers a suite that launched nothing.
        delete s_tray;
        s_tray = nullptr;
    }

    void SetUp() override
    {
        if (!VirtualDisplay::isInside(marker))
            GTEST_SKIP() << "runs inside the Xvfb of RealProgramTest.InsideXvfb";
        SKIP_WITHOUT_PEER(!peer("FW_TEST_SSH_PORT").isEmpty(), "the sshd peer (FW_TEST_SSH_PORT)");
        // The folder name comes from this test's temporary directory, so each test uploads into
        // its own folder.
        m_folder = peer("FW_TEST_SSH_HOME") + "/history-" + QFileInfo(m_files.path()).fileName();
        ASSERT_TRUE(QDir().mkpath(m_folder));
        // "user:" with no group sets the owner to the ssh user and the group to that user's login
        // group, so that user owns the folder it uploads into.
        ASSERT_EQ(QProcess::execute("chown", {peer("FW_TEST_SSH_USER") + ":", m_folder}), 0);
        // A new key per test; saveConnections replaces the whole list with this one connection,
        // which then becomes the active one.
        const QString key = ConnectionStore::UUIDString();
        const QVariantMap connection{
            {CoreStrings::key, key},
            {CoreStrings::name, QStringLiteral("Test server")},
            {CoreStrings::uploadMethod, QStringLiteral("scp")},
            {QStringLiteral("hostname"), "127.0.0.1:" + peer("FW_TEST_SSH_PORT")},
            {QStringLiteral("username"), peer("FW_TEST_SSH_USER")},
            {QStringLiteral("savePath"), m_folder},
            {QStringLiteral("url"), linkBase},
            {QStringLiteral("publicKeyBookmark"), (peer("FW_TEST_SSH_KEY") + ".pub").toUtf8()},
            {QStringLiteral("privateKeyBookmark"), peer("FW_TEST_SSH_KEY").toUtf8()},
        };
        ConnectionStore &store = s_tray->delegate().connectionStore();
        store.saveConnections({{key, connection}});
        store.setActiveConnection(key);
        HistoryStore::sharedInstance().clearDatabase();
        startRecording();
    }

    void TearDown() override
    {
        stopRecording();
        // m_folder is still empty when SetUp skipped before setting it, so there is nothing to
        // remove.
        if (!m_folder.isEmpty())
            QDir(m_folder).removeRecursively();
    }

    // Uploads one file and waits for its history entry.
    void upload(const QString &name, const QImage &image = {})
    {
        const QString path = m_files.filePath(name);
        // A null image means a small text file. Otherwise the image is saved in the format its
        // file name's extension gives.
        if (image.isNull()) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("some text\n");
        } else {
            ASSERT_TRUE(image.save(path));
        }
        // Counting entries before and after detects the new one without relying on its name.
        const qsizetype before = HistoryStore::sharedInstance().uploadHistory().size();
        UploadEngine::create()->upload(path);
        // On timeout, the number of alerts and the first alert's message are printed to help
        // explain why the upload did not finish.
        ASSERT_TRUE(QTest::qWaitFor([&] { return HistoryStore::sharedInstance().uploadHistory().size() == before + 1; },
                                    waitMs))
            << "alerts: " << alerts().size() << (alerts().isEmpty() ? "" : alerts().first().message.toStdString());
        // The engine ends its session after storing the entry.
        ASSERT_TRUE(QTest::qWaitFor([] { return s_tray->delegate().uploadInProgress().isEmpty(); }, waitMs));
    }

    static QList<QVRecentUploadsViewController *> shownRows()
    {
        // Rows may sit anywhere among the application's widgets. Hidden ones are dropped and the
        // rest sorted top to bottom by global y, which is the order the popover shows them in.
        QList<QVRecentUploadsViewController *> rows;
        for (QWidget *widget : QApplication::allWidgets()) {
            auto *row = qobject_cast<QVRecentUploadsViewController *>(widget);
            if (row && row->isVisible())
                rows << row;
        }
        std::sort(rows.begin(), rows.end(), [](QWidget *a, QWidget *b) {
            return a->mapToGlobal(QPoint()).y() < b->mapToGlobal(QPoint()).y();
        });
        return rows;
    }

    static QStringList shownNames()
    {
        QStringList names;
        for (const QVRecentUploadsViewController *row : shownRows())
            names << row->filename()->text();
        return names;
    }

    // What a click on the tray icon does when the popover is closed; opening it again keeps it open.
    static void openPopover()
    {
        // The first QVPopupViewController found is used; FAIL() returns from this helper only.
        for (QWidget *widget : QApplication::allWidgets()) {
            if (auto *popup = qobject_cast<QVPopupViewController *>(widget)) {
                popup->statusItemPopup()->showPopover();
                return;
            }
        }
        FAIL() << "no popover content";
    }

    static QWidget *window(const char *className)
    {
        // Returns the first visible top-level window whose class is or inherits className, or
        // nullptr.
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->isVisible() && window->inherits(className))
                return window;
        }
        return nullptr;
    }

    static void screenshot(QWidget *widget, const QString &name)
    {
        QDir().mkpath(BuildTree::testOutput("history"));
        const QString path = (BuildTree::testOutput("history") + "/%1.png").arg(name);
        ASSERT_TRUE(widget->grab().save(path));
        std::cout << "screenshot: " << path.toStdString() << std::endl;
    }

    static TrayApplication *s_tray;
    QTemporaryDir m_files;
    QString m_folder;
};

TrayApplication *RealProgram::s_tray = nullptr;

}

TEST(RealProgramTest, InsideXvfb)
{
    // The outer run skips when it is already inside the display, when Xvfb is missing, or when the
    // sshd port is not set; otherwise it starts a 1024x768 display and runs RealProgram.* in it.
    if (VirtualDisplay::isInside(marker))
        GTEST_SKIP() << "already inside Xvfb";
    if (QStandardPaths::findExecutable("Xvfb").isEmpty())
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh --test)";
    SKIP_WITHOUT_PEER(!peer("FW_TEST_SSH_PORT").isEmpty(), "the sshd peer (FW_TEST_SSH_PORT)");
    VirtualDisplay display;
    ASSERT_TRUE(display.start(QSize(1024, 768)));
    EXPECT_TRUE(display.runsTestsInside("RealProgram.*", marker, 3, 300000));
}

TEST_F(RealProgram, EmptyHistoryShowsTheEmptyState)
{
    openPopover();
    ASSERT_TRUE(QTest::qWaitFor([] { return window("PopoverWindow") != nullptr; }, waitMs));
    QWidget *popover = window("PopoverWindow");
    // The empty-state widget may appear after the popover window itself, so it is waited for
    // separately.
    ASSERT_TRUE(QTest::qWaitFor([&] { return popover->findChild<QWidget *>("NoUploadsView2") != nullptr; }, waitMs));
    EXPECT_TRUE(shownRows().isEmpty());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));
    screenshot(popover, "real-popover-empty");

    // The empty state sends files to this very window, not to a drop zone that is off unless turned on: a file
    // dropped here is uploaded.
    const QLabel *message = nullptr;
    // Takes the label whose text starts with the empty-state sentence; if several match, the last
    // one is kept.
    for (const QLabel *label : popover->findChild<QWidget *>("NoUploadsView2")->findChildren<QLabel *>())
        message = label->text().startsWith("No uploads yet.") ? label : message;
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->text().contains("Drop files on this window")) << message->text().toStdString();
    EXPECT_EQ(window("QVZoneDropView"), nullptr) << "the drop zone is off by default";
    const QString path = m_files.filePath("dropped on the popover.txt");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("dropped\n");
    file.close();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    // The drag-enter event must be accepted before the drop is sent, as a real drag needs.
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(popover, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(popover, &drop);
    // The dropped file shows up in the history, and its upload session then ends.
    EXPECT_TRUE(QTest::qWaitFor([] { return !HistoryStore::sharedInstance().uploadHistory().isEmpty(); }, waitMs));
    EXPECT_TRUE(QTest::qWaitFor([] { return s_tray->delegate().uploadInProgress().isEmpty(); }, waitMs));
    HistoryStore::sharedInstance().clearDatabase();
}

// Three uploads to the sshd show newest first, pictures with their thumbnails; copying a row puts its link on the
// clipboard; deleting a row removes its file from the server, then the row; the window lists and searches them.
TEST_F(RealProgram, ThreeUploadsInThePopoverAndTheHistoryWindow)
{
    // Uploaded in this order, so newest first puts last picture.png on top.
    upload("first picture.png", picture(QColor(70, 150, 220)));
    upload("notes.txt");
    upload("last picture.png", picture(QColor(240, 160, 60)));

    openPopover();
    ASSERT_TRUE(QTest::qWaitFor([] { return window("PopoverWindow") != nullptr; }, waitMs));
    ASSERT_TRUE(QTest::qWaitFor([] { return shownRows().size() == 3; }, waitMs)) << shownNames().join(", ").toStdString();
    EXPECT_EQ(shownNames(), (QStringList{"last picture.png", "notes.txt", "first picture.png"}));
    const QSize side(40, 40);
    const QImage textIcon = UploadIcon::icon("txt", side).toImage();
    const QImage pngIcon = UploadIcon::icon("png", side).toImage();
    const QList<QVRecentUploadsViewController *> rows = shownRows();
    // Row 0 is last picture.png; its thumbnail path is computed from its record, and the test then
    // waits for that file to exist.
    const QString thumbnail = UploadIcon::thumbnailPath(rows.at(0)->upload());
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(thumbnail); }, waitMs));
    // The thumbnail is written after the record: a row shown before it is made again once it is there.
    const auto showsThumbnail = [&](int row) {
        // A row counts as showing its thumbnail once its image differs from the plain png icon;
        // rows are looked up again on each poll.
        return QTest::qWaitFor([&] { return shownRows().at(row)->image()->pixmap().toImage() != pngIcon; }, waitMs);
    };
    EXPECT_TRUE(showsThumbnail(0)) << "a picture shows its thumbnail";
    EXPECT_EQ(rows.at(1)->image()->pixmap().toImage(), textIcon);
    EXPECT_TRUE(showsThumbnail(2));
    screenshot(window("PopoverWindow"), "real-popover-three-uploads");
    // Server paths of both pictures, checked later to show that a delete touches only its own
    // file.
    const QStringList others = {shownRows().at(0)->upload().value(UploadStrings::uploadedTo).toString(),
                                shownRows().at(2)->upload().value(UploadStrings::uploadedTo).toString()};

    // Row 1 is notes.txt.
    const QString link = rows.at(1)->upload().value(UploadStrings::url).toString();
    EXPECT_TRUE(link.startsWith(linkBase)) << link.toStdString();
    rows.at(1)->cpyButton()->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::clipboard()->text() == link; }, waitMs))
        << QGuiApplication::clipboard()->text().toStdString();

    // Deleting asks first (an SSH server), then removes the file the record names and nothing else, then the row.
    const QString remote = rows.at(1)->upload().value(UploadStrings::uploadedTo).toString();
    ASSERT_TRUE(QFileInfo::exists(remote)) << remote.toStdString();
    // Cleared so that only alerts raised by the delete are counted.
    clearAlerts();
    openPopover();
    ASSERT_TRUE(QTest::qWaitFor([] { return shownRows().size() == 3; }, waitMs));
    // Trash on notes.txt.
    shownRows().at(1)->trashButton()->click();
    EXPECT_TRUE(QTest::qWaitFor([] { return HistoryStore::sharedInstance().uploadHistory().size() == 2; }, waitMs));
    openPopover();
    EXPECT_TRUE(QTest::qWaitFor([] { return shownNames() == QStringList{"last picture.png", "first picture.png"}; },
                                waitMs))
        << shownNames().join(", ").toStdString();
    EXPECT_FALSE(QFileInfo::exists(remote));
    for (const QString &other : others)
        EXPECT_TRUE(QFileInfo::exists(other)) << other.toStdString();
    // The only alert recorded is the confirmation question.
    ASSERT_EQ(alerts().size(), 1);
    EXPECT_EQ(alerts().first().message, "Delete file from server?");

    // A server that refuses: the row and the file stay, and the user is told.
    clearAlerts();
    // Permissions are saved, then the folder loses write access for everyone, so the server cannot
    // remove files in it.
    const QFileDevice::Permissions permissions = QFile::permissions(m_folder);
    ASSERT_TRUE(QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                    QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                                    QFileDevice::ReadOther | QFileDevice::ExeOther));
    openPopover();
    ASSERT_TRUE(QTest::qWaitFor([] { return shownRows().size() == 2; }, waitMs));
    // Row 1 is now first picture.png.
    shownRows().at(1)->trashButton()->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return alerts().size() == 2; }, waitMs));
    // Restored right after the error so that TearDown can remove the folder.
    QFile::setPermissions(m_folder, permissions);
    ASSERT_EQ(alerts().size(), 2);
    EXPECT_EQ(alerts().at(1).message, "An error occurred!");
    // The refused delete leaves both entries in the store.
    EXPECT_EQ(HistoryStore::sharedInstance().uploadHistory().size(), 2);
    openPopover();
    EXPECT_TRUE(QTest::qWaitFor([] { return shownNames() == QStringList{"last picture.png", "first picture.png"}; },
                                waitMs))
        << shownNames().join(", ").toStdString();
    // others.at(1) is first picture.png's file on the server, which is still there.
    EXPECT_TRUE(QFileInfo::exists(others.at(1)));

    s_tray->delegate().openHistoryWindow();
    ASSERT_TRUE(QTest::qWaitFor([] { return window("QVHistoryViewController") != nullptr; }, waitMs));
    // window() found it by class name, so the static_cast matches the real type.
    auto *history = static_cast<QVHistoryViewController *>(window("QVHistoryViewController"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return history->countLabel()->text() == "2 uploads"; }, waitMs))
        << history->countLabel()->text().toStdString();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(history));
    screenshot(history, "real-history-window");
    // The search ignores case, so "LAST" matches only last picture.png.
    QTest::keyClicks(history->searchField(), "LAST");
    EXPECT_EQ(history->countLabel()->text(), "1 upload");
    screenshot(history, "real-history-window-search");
    history->close();
}

// Nothing can delete the file of a connection that was removed: its row says so, then leaves the history; the file
// stays where it is.
TEST_F(RealProgram, ARowWhoseConnectionWasRemovedLeavesTheHistoryAfterSayingSo)
{
    upload("orphan.txt");
    // The only entry is orphan.txt; its server path is read before its connection is removed.
    const std::optional<QVariantMap> record = HistoryStore::sharedInstance().uploadHistory().first().record();
    ASSERT_TRUE(record.has_value());
    const QString remote = record->value(UploadStrings::uploadedTo).toString();
    // Saving an empty list removes the connection the upload used.
    s_tray->delegate().connectionStore().saveConnections({});

    openPopover();
    ASSERT_TRUE(QTest::qWaitFor([] { return shownRows().size() == 1; }, waitMs));
    shownRows().first()->trashButton()->click();

    EXPECT_TRUE(QTest::qWaitFor([] { return HistoryStore::sharedInstance().uploadHistory().isEmpty(); }, waitMs));
    openPopover();
    EXPECT_TRUE(QTest::qWaitFor([] { return shownRows().isEmpty(); }, waitMs)) << shownNames().join(", ").toStdString();
    // First the question, then the alert saying the file cannot be deleted.
    ASSERT_EQ(alerts().size(), 2);
    EXPECT_EQ(alerts().at(0).message, "Delete file from server?");
    EXPECT_EQ(alerts().at(1).message, "orphan.txt cannot be deleted");
    EXPECT_EQ(alerts().at(1).informativeText, "The connection which was used to upload the file does no longer exist.");
    // No connection is left to reach the server, so the uploaded file is still there.
    EXPECT_TRUE(QFileInfo::exists(remote)) << remote.toStdString();
}
