/*
 * Drives the history window directly against the shared history store and the fixture's fake
 * server delete. Each test stores uploads, calls open() to show the window and have it reload,
 * then reads rows back through the window's model. Clicks land at the rectangles that
 * HistoryItemDelegate::buttonRect gives for a row. When the store changes later, the test sends
 * CoreEvents::reloadHistory and processes events, as open() does. Alerts are either captured by a
 * presenter installed in the test or, with the presenter cleared, shown as real message boxes;
 * screenshots go to the build tree's test output.
 */
#include "core/CoreSettings.h"
#include "core/CoreEvents.h"
#include "core/CoreStrings.h"
#include "core/history/HistoryStore.h"
#include "core/sync/SyncStrings.h"
#include "menubar/MenubarSettings.h"
#include "menubar/MenubarStrings.h"
#include "menubar/history/HistoryItemDelegate.h"
#include "menubar/history/HistoryModel.h"
#include "menubar/history/QVHistoryViewController.h"
#include "menubar/history/UploadActions.h"
#include "menubar/history/UploadIcon.h"
#include "platform/desktop/Alert.h"
#include "platform/files/FileLocations.h"
#include "platform/security/Keychain.h"
#include "platform/desktop/Pasteboard.h"
#include "platform/plist/UserDefaults.h"
#include "tests/menubar/history/HistoryFixture.h"
#include "tests/menubar/popover/PopoverTestSupport.h"
#include "tests/support/BuildTree.h"
#include "upload/UploadStrings.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QListView>
#include <QScrollBar>
#include <QTest>

#include <iostream>

namespace {

// Builds a new window for each test, over the store and connections the fixture has just reset.
// The unique_ptr member is destroyed with the fixture, after TearDown.
class HistoryWindowTest : public HistoryFixture
{
protected:
    void SetUp() override
    {
        HistoryFixture::SetUp();
        // Created after HistoryFixture::SetUp, so the window starts over an empty store and an
        // empty connection list.
        m_window =
            std::make_unique<QVHistoryViewController>(HistoryStore::sharedInstance(), m_delegate.connectionStore());
    }

    // The test reads the model only after processEvents has let the window handle the reload event
    // sent after it is shown.
    void open()
    {
        m_window->showWindow();
        CoreEvents::reloadHistory();
        QCoreApplication::processEvents();
    }

    QStringList shownNames() const
    {
        QStringList names;
        // Model rows are read in order, which is the top-to-bottom order of the list.
        for (int row = 0; row < m_window->model()->rowCount(); ++row)
            names << m_window->model()->index(row).data().toString();
        return names;
    }

    QImage shownImage(int row) const
    {
        // The decoration is a QPixmap; converting it to a QImage lets tests compare sizes and
        // pixels exactly.
        return m_window->model()->index(row).data(Qt::DecorationRole).value<QPixmap>().toImage();
    }

    QPoint buttonCenter(int row, HistoryItemDelegate::Button button) const
    {
        const QModelIndex index = m_window->model()->index(row);
        // Clicks go to the centre of the rectangle buttonRect places inside the row's visual rect.
        // Tests also take an empty rectangle to mean the row has no such button.
        return HistoryItemDelegate::buttonRect(m_window->tableView()->visualRect(index), button, index).center();
    }

    void saveScreenshot(const QString &name) const
    {
        // The list lays its rows out on the next turn of the event loop.
        QCoreApplication::processEvents();
        // Saved under the build tree's history output folder; the path is printed so a run's log
        // tells where the picture is.
        QDir().mkpath(BuildTree::testOutput("history"));
        const QString path = (BuildTree::testOutput("history") + "/%1.png").arg(name);
        ASSERT_TRUE(m_window->grab().save(path));
        std::cout << "screenshot: " << path.toStdString() << std::endl;
    }

    std::unique_ptr<QVHistoryViewController> m_window;
};

// A solid one-colour image. Tests pick distinct colours so one pixel shows which picture was
// drawn.
QImage filled(QSize size, QColor color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}


// Case and accents are ignored; emptying the field shows the whole history again.
TEST_F(HistoryWindowTest, ListsEveryUploadNewestFirstAndSearchesAsTheUserTypes)
{
    // Ages set the order: notes.txt at 100 s is newest and shot.png at 400 s is oldest, so the
    // list reads notes, café, Shot, shot.
    addUpload("shot.png", 400);
    addUpload("Shot.PNG", 300);
    addUpload("café.jpg", 200);
    addUpload("notes.txt", 100);
    // Before open() the window has not read the store and shows its loading text.
    EXPECT_EQ(m_window->countLabel()->text(), "Loading...");
    open();
    EXPECT_EQ(shownNames(), (QStringList{"notes.txt", "café.jpg", "Shot.PNG", "shot.png"}));
    EXPECT_EQ(m_window->countLabel()->text(), "4 uploads");

    const QList<std::pair<QString, QStringList>> searches = {
        {"PNG", {"Shot.PNG", "shot.png"}},
        {"png", {"Shot.PNG", "shot.png"}},
        {"CAFE", {"café.jpg"}},
        {"nothing", {}},
        {"", {"notes.txt", "café.jpg", "Shot.PNG", "shot.png"}},
    };
    for (const auto &[needle, names] : searches) {
        SCOPED_TRACE(needle.toStdString());
        // The field is emptied before each needle so the searches do not add up; keyClicks types
        // the text one key at a time.
        m_window->searchField()->clear();
        QTest::keyClicks(m_window->searchField(), needle);
        EXPECT_EQ(shownNames(), names);
        // The singular is used only for one row: 0 gives "0 uploads", 1 gives "1 upload", 2 gives
        // "2 uploads".
        EXPECT_EQ(m_window->countLabel()->text(),
                  names.size() == 1 ? QStringLiteral("1 upload") : QStringLiteral("%1 uploads").arg(names.size()));
    }
}

// The window searches what it read when the history last changed: an upload or a delete since then is searched too.
TEST_F(HistoryWindowTest, AChangedHistoryIsSearchedWithTheSameText)
{
    addUpload("shot.png", 400);
    const Upload notes = addUpload("notes.txt", 300);
    open();
    QTest::keyClicks(m_window->searchField(), "o");
    EXPECT_EQ(shownNames(), (QStringList{"notes.txt", "shot.png"}));

    // The store changes while the window is open; the reload below tells the window to read it
    // again.
    addUpload("photo.png", 100);
    HistoryStore::sharedInstance().deleteObject(notes);
    CoreEvents::reloadHistory();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_window->searchField()->text(), "o");
    // The text "o" is kept. photo.png is new and matches, notes.txt is gone, and shot.png stays,
    // so two rows remain.
    EXPECT_EQ(shownNames(), (QStringList{"photo.png", "shot.png"}));
    EXPECT_EQ(m_window->countLabel()->text(), "2 uploads");
}

// A stored thumbnail shows; one that is gone or unreadable falls back to the file type's icon, a folder to "zip".
TEST_F(HistoryWindowTest, ThumbnailsFallBackToTheFileTypeIcon)
{
    // By age the rows are shown (100 s) as row 0, gone as row 1, damaged as row 2 and Folder as
    // row 3.
    const Upload folder = addUpload("Folder", 400, {{UploadStrings::isDirectory, true}});
    const Upload damaged = addUpload("damaged.png", 300);
    const Upload gone = addUpload("gone.png", 200);
    const Upload shown = addUpload("shown.png", 100);
    writeThumbnail(shown, filled(QSize(200, 100), Qt::red));
    writeThumbnail(gone, filled(QSize(200, 100), Qt::green));
    // Written and then removed, so a thumbnail for this upload existed once but is no longer
    // there.
    QFile::remove(UploadIcon::thumbnailPath(*gone.record()));
    // Bytes that are no image are placed at the damaged upload's thumbnail path.
    QFile garbage(UploadIcon::thumbnailPath(*damaged.record()));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("not a picture");
    garbage.close();
    open();

    const QSize side(HistoryModel::thumbnailSide, HistoryModel::thumbnailSide);
    const QImage thumbnail = shownImage(0);
    // A 200x100 picture comes back 40x20, scaled to fit a 40-pixel side with its 2:1 shape kept.
    // Its centre pixel (20, 10) is therefore red.
    EXPECT_EQ(thumbnail.size(), QSize(40, 20));
    EXPECT_EQ(thumbnail.pixelColor(20, 10), QColor(Qt::red));
    const QImage pngIcon = UploadIcon::icon("png", side).toImage();
    EXPECT_FALSE(pngIcon.isNull());
    EXPECT_EQ(shownImage(1), pngIcon) << "thumbnail file gone";
    EXPECT_EQ(shownImage(2), pngIcon) << "thumbnail file unreadable";
    EXPECT_EQ(shownImage(3), UploadIcon::icon("zip", side).toImage());
    // An unknown type gets the same icon as "_blank".
    EXPECT_EQ(UploadIcon::icon("no-such-type", side).toImage(), UploadIcon::icon("_blank", side).toImage());
}

// A row whose payload is no archive still shows by name and time, with nothing to copy or delete; the rest of the
// history works as before.
TEST_F(HistoryWindowTest, PayloadThatCannotBeDecodedShowsByNameWithoutActions)
{
    addUpload("before.txt", 300);
    Upload broken = addUpload("broken.png", 200);
    addUpload("after.txt", 100);
    // The payload is replaced by bytes that begin like a binary plist header but do not decode, so
    // the row's record cannot be read.
    broken.payload = "bplist00 but not really";
    HistoryStore::sharedInstance().updateUpload(broken);
    HistoryStore::sharedInstance().save();
    open();
    ASSERT_EQ(shownNames(), (QStringList{"after.txt", "broken.png", "before.txt"}));
    EXPECT_EQ(m_window->countLabel()->text(), "3 uploads");
    const QModelIndex index = m_window->model()->index(1);
    // No valid RecordRole means the row has no record, yet it keeps a date line: 200 s old reads
    // "3 minutes ago".
    EXPECT_FALSE(index.data(HistoryModel::RecordRole).isValid());
    EXPECT_EQ(index.data(HistoryModel::DateLineRole), "3 minutes ago");
    // The icon falls back to the name's extension, png, at 40x40.
    EXPECT_EQ(shownImage(1), UploadIcon::icon("png", QSize(40, 40)).toImage());

    Pasteboard::setString("before");
    QWidget *viewport = m_window->tableView()->viewport();
    // Clicking where a copy button would be on the broken row leaves the pasteboard as it was.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, buttonCenter(1, HistoryItemDelegate::Button::Copy));
    EXPECT_EQ(Pasteboard::string(), "before");
    EXPECT_TRUE(HistoryItemDelegate::buttonRect(m_window->tableView()->visualRect(index),
                                                HistoryItemDelegate::Button::Delete, index)
                    .isEmpty());
    // Row 2 is before.txt, whose copy button still works, so the rows around the broken one are
    // unaffected.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, buttonCenter(2, HistoryItemDelegate::Button::Copy));
    EXPECT_EQ(Pasteboard::string(), "https://files.example/before.txt");
}

// With more than one connection the date line names the connection the upload went to.
TEST_F(HistoryWindowTest, DateLineNamesTheConnectionWhenKnown)
{
    // Two connections are saved, so a known connection's name is added to the date line.
    m_delegate.connectionStore().saveConnections(
        {{"one", QVariantMap{{CoreStrings::key, "one"}, {CoreStrings::name, "My Server"}}},
         {"two", QVariantMap{{CoreStrings::key, "two"}, {CoreStrings::name, "Other"}}}});
    // 30 hours old, and its connection key matches neither saved entry, so the date line shows
    // only the day.
    addUpload("removed.txt", 30 * 3600, {{UploadStrings::connection, "deleted-connection"}});
    addUpload("known.txt", 90, {{UploadStrings::connection, "one"}});
    open();
    // 90 s reads "A minute ago", followed by the name of connection "one".
    EXPECT_EQ(m_window->model()->index(0).data(HistoryModel::DateLineRole), "A minute ago - My Server");
    EXPECT_EQ(m_window->model()->index(1).data(HistoryModel::DateLineRole), "Yesterday");
}

TEST_F(HistoryWindowTest, RowButtonsCopyAndDeleteAndDoubleClickOpensTheLink)
{
    // By age the rows are newer (100 s), elsewhere (200 s) and older (300 s).
    addUpload("older.txt", 300, {{UploadStrings::uploadType, "s3"}});
    addUpload("newer.txt", 100, {{UploadStrings::uploadType, "s3"}});
    // An empty uploadedTo leaves this record without a server path.
    addUpload("elsewhere.txt", 200, {{UploadStrings::uploadedTo, ""}});
    open();
    QWidget *viewport = m_window->tableView()->viewport();

    Pasteboard::setString("before");
    QTest::mouseClick(viewport, Qt::LeftButton, {}, buttonCenter(0, HistoryItemDelegate::Button::Copy));
    EXPECT_EQ(Pasteboard::string(), "https://files.example/newer.txt");

    const QModelIndex elsewhere = m_window->model()->index(1);
    EXPECT_TRUE(HistoryItemDelegate::buttonRect(m_window->tableView()->visualRect(elsewhere),
                                                HistoryItemDelegate::Button::Delete, elsewhere)
                    .isEmpty())
        << "no delete button without a server path";
    // Row 0 is newer.txt. The fake delete confirms at once because m_serverConfirms starts true
    // and m_answerLater false.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, buttonCenter(0, HistoryItemDelegate::Button::Delete));
    ASSERT_EQ(m_deleteRequests.size(), 1);
    EXPECT_EQ(m_deleteRequests.first().value(UploadStrings::originalFilename), "newer.txt");
    // Once the confirmed delete has been handled by the event loop, the row is gone and
    // elsewhere.txt moves to the top.
    QCoreApplication::processEvents();
    EXPECT_EQ(shownNames(), (QStringList{"elsewhere.txt", "older.txt"}));

    // Links opened while urls exists are read back from urls.urls.
    UrlRecorder urls;
    // After the delete, row 1 is older.txt, and double-clicking it opens its url.
    m_window->doubleClick(m_window->model()->index(1));
    EXPECT_EQ(urls.urls, QList<QUrl>{QUrl("https://files.example/older.txt")});
}

TEST_F(HistoryWindowTest, ClearingTheHistory)
{
    // answer is the index of the button the fake presenter returns; opened lists the URLs expected
    // to be opened afterwards.
    struct Case {
        const char *what;
        bool uploading;
        QString syncToken;
        int answer;
        QString message;
        QStringList buttons;
        bool cleared;
        QList<QUrl> opened;
    };
    // An upload in progress refuses to clear and shows one OK button. Without a sync token the
    // history is cleared and Close is offered. With a token the message says "local" and adds a
    // second button; answering 1, that second button, opens the sync web interface.
    const QList<Case> cases = {
        {"upload running", true, "", 0, "A file upload is in progress", {"OK"}, false, {}},
        {"no sync", false, "", 0, "The upload history has been successfully deleted.", {"Close"}, true, {}},
        {"sync, closed", false, "token", 0, "The local upload history has been successfully deleted.",
         {"Close", "Go to Ferrywing Sync"}, true, {}},
        {"sync, go there", false, "token", 1, "The local upload history has been successfully deleted.",
         {"Close", "Go to Ferrywing Sync"}, true, {QUrl(MenubarStrings::syncWebInterface)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case adds one upload to a store that the previous case left empty at its end.
        addUpload("kept-or-not.txt");
        UserDefaults::standard().setObject(CoreSettings::isUploading.key, c.uploading);
        // Signed in is a token in the keyring, as the sync client stores it; the settings never hold one.
        if (c.syncToken.isEmpty())
            Keychain::shared().deletePassword(SyncStrings::keychainService, SyncStrings::tokenAccount);
        else
            Keychain::shared().setPassword(SyncStrings::keychainService, SyncStrings::tokenAccount, c.syncToken);
        QList<AlertRequest> shown;
        // The presenter stands in for the dialog: it records each request and answers with
        // c.answer without showing anything.
        Alert::setPresenter([&](const AlertRequest &request) {
            shown << request;
            return c.answer;
        });
        UrlRecorder urls;
        open();

        m_window->clearHistory();
        // The window acts on the answer once clearHistory has returned.
        EXPECT_TRUE(QTest::qWaitFor([&] { return shown.size() == 1 && m_window->isVisible() == !c.cleared; }, 3000));

        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown.first().message, c.message);
        EXPECT_EQ(shown.first().buttons, c.buttons);
        EXPECT_EQ(storedNames().isEmpty(), c.cleared);
        // A cleared history hides the window; a refused clear leaves it visible.
        EXPECT_EQ(m_window->isVisible(), !c.cleared) << "the window closes after clearing";
        EXPECT_EQ(urls.urls, c.opened);
        // Empties the store so the next case starts from no uploads, whatever this case did.
        HistoryStore::sharedInstance().clearDatabase();
    }
}

// The message box that the alert opens, once it shows.
QMessageBox *shownMessageBox()
{
    QMessageBox *box = nullptr;
    // Polls the top-level widgets for up to 3 s; if several visible boxes exist, the last one
    // found is returned.
    const bool found = QTest::qWaitFor([&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *shown = qobject_cast<QMessageBox *>(widget); shown && shown->isVisible())
                box = shown;
        }
        return box != nullptr;
    }, 3000);
    // A missing box is reported, but nullptr is still returned, so callers assert on it.
    if (!found)
        ADD_FAILURE() << "no message box showed";
    return box;
}

void saveBoxScreenshot(QMessageBox &box, const QString &name)
{
    QDir().mkpath(BuildTree::testOutput("history"));
    const QString path = (BuildTree::testOutput("history") + "/%1.png").arg(name);
    // Same output folder as saveScreenshot, with the box grabbed on its own.
    ASSERT_TRUE(box.grab().save(path));
    std::cout << "screenshot: " << path.toStdString() << std::endl;
}

// The sheet after clearing while signed in to sync, as the message box shows it.
TEST_F(HistoryWindowTest, SignedInClearHistorySheetScreenshot)
{
    // With the presenter cleared, the alert opens a real QMessageBox, which the test then finds
    // and grabs.
    Alert::setPresenter({});
    // A token in the keyring gives the signed-in form of the message.
    Keychain::shared().setPassword(SyncStrings::keychainService, SyncStrings::tokenAccount, QStringLiteral("token"));
    addUpload("cleared.txt");
    open();
    m_window->clearHistory();
    QMessageBox *box = shownMessageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->icon(), QMessageBox::Information);
    saveBoxScreenshot(*box, "clear-history-signed-in");
    // Rejecting dismisses the box; the window then hides, as it does after any clear.
    box->reject();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m_window->isVisible(); }, 3000));
    // The token is removed so later tests do not run signed in.
    Keychain::shared().deletePassword(SyncStrings::keychainService, SyncStrings::tokenAccount);
}

// The question before an SSH delete, as the message box shows it: its box, ticked, turns the question off even when
// the answer is Cancel.
TEST_F(HistoryWindowTest, SshDeleteQuestionCanBeTurnedOff)
{
    Alert::setPresenter({});
    const Upload upload = addUpload("on the server.txt");
    // The default upload type from addUpload is scp, and WhenUnsure asks before that delete, so a
    // box shows.
    UploadActions::deleteFromServer(*upload.record(), UploadActions::Confirm::WhenUnsure);
    QMessageBox *box = shownMessageBox();
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->checkBox(), nullptr);
    EXPECT_EQ(box->checkBox()->text(), "Do not show this message again");
    // Ticked before rejecting, to show that the choice counts even with Cancel.
    box->checkBox()->setChecked(true);
    saveBoxScreenshot(*box, "ssh-delete-question");
    box->reject();
    // The test waits up to 3 s for suppressDeletionAlert to become true after the box closes.
    EXPECT_TRUE(QTest::qWaitFor(
        [] { return UserDefaults::standard().boolValue(MenubarSettings::suppressDeletionAlert.key); }, 3000));
    // Rejecting is Cancel, so the fake delete never receives a request.
    EXPECT_EQ(m_deleteRequests.size(), 0) << "Cancel deletes nothing";
}

// Pictures for a person: the window with rows, then a search.
TEST_F(HistoryWindowTest, Screenshots)
{
    // An invalid QColor marks names that get no thumbnail, so those rows show type icons.
    const QList<std::pair<QString, QColor>> images = {{"Beach.png", QColor(70, 150, 220)},
                                                      {"Report.pdf", QColor()},
                                                      {"screenshot 2026-12-12.png", QColor(240, 160, 60)},
                                                      {"Project", QColor()},
                                                      {"notes.txt", QColor()}};
    // Ages run 4000, 3100, 2200, 1300 and 400 s, so Beach.png is oldest and notes.txt newest.
    qint64 age = 4000;
    for (const auto &[name, color] : images) {
        // Only "Project" is stored as a folder.
        const Upload upload = addUpload(name, age, {{UploadStrings::isDirectory, name == "Project"}});
        if (color.isValid())
            writeThumbnail(upload, filled(QSize(320, 200), color));
        age -= 900;
    }
    open();
    m_window->resize(520, 420);
    saveScreenshot("history-window");
    QTest::keyClicks(m_window->searchField(), "png");
    saveScreenshot("history-window-search");
}

// Rows take the list's width, also once the list scrolls and its scroll bar takes some of it, and when the window is
// made narrower: nothing lies beside them to scroll to.
TEST_F(HistoryWindowTest, RowsFitTheListWithoutAHorizontalScrollBar)
{
    // Thirty rows, 1 to 30 minutes old, so that a 400-pixel-high window needs a vertical scroll
    // bar.
    for (int age = 1; age <= 30; ++age)
        addUpload(QStringLiteral("upload-%1.txt").arg(age), age * 60);
    open();
    QListView *list = m_window->tableView();
    for (const int width : {520, 400}) {
        m_window->resize(width, 400);
        // Waiting for the vertical bar makes sure the viewport has already lost the bar's width
        // before widths are compared.
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->verticalScrollBar()->isVisible(); }, 2000));
        QCoreApplication::processEvents();
        EXPECT_FALSE(list->horizontalScrollBar()->isVisible()) << "at " << width << " px";
        // Row 0 spans exactly the viewport's width, at both window widths.
        EXPECT_EQ(list->visualRect(m_window->model()->index(0)).width(), list->viewport()->width());
    }
}

}  // namespace
