/*
 * Tests the upload actions used by the history list and the popover: the delete entry's title per
 * upload type, copying links with and without the shortener, the explanations shown for old
 * records, deleting from the server, and the per-upload menu. The shortener, the delete server,
 * the alert presenter and the running-upload delegate are all replaced by fixture fakes, so each
 * outcome is chosen by the test. The history store, the user defaults and the clipboard outlive a
 * pass, so each loop resets the parts it checks before acting. Work that the actions queue on the
 * main thread only happens once MainThread::flush runs, which is why most checks follow a flush.
 */
#include "core/CoreSettings.h"
#include "core/CoreStrings.h"
#include "core/history/HistoryStore.h"
#include "menubar/MenubarSettings.h"
#include "menubar/MenubarStrings.h"
#include "menubar/history/UploadActions.h"
#include "platform/desktop/Pasteboard.h"
#include "platform/plist/UserDefaults.h"
#include "tests/menubar/history/HistoryFixture.h"
#include "tests/support/MainThread.h"
#include "upload/UploadStrings.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace {

using UploadActionsTest = HistoryFixture;

// Lists the menu's entries in order, writing each separator as "-" so that the expected lists also
// show where the separator falls.
QStringList titles(const QMenu *menu)
{
    QStringList result;
    for (const QAction *action : menu->actions())
        result << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return result;
}

// Looks the entry up by object name rather than by title or position, and searches children
// recursively.
QAction *item(const QMenu *menu, const char *name)
{
    return menu->findChild<QAction *>(QLatin1String(name));
}

}

TEST_F(UploadActionsTest, DeleteEntryIsNamedAfterTheKindOfServer)
{
    // Several types share the fallback title "Delete from Server", including the empty type of a
    // record that has none.
    const QList<std::pair<QString, QString>> cases = {
        {"s3", "Delete from S3"},           {"rackspace", "Delete from Cloud Files"},
        {"drive", "Delete from Google Drive"}, {"fwcloud", "Delete from Ferrywing Cloud"},
        {"b2", "Delete from Backblaze B2"},  {"azure", "Delete from Azure"},
        {"customs3", "Delete from Server"},  {"scp", "Delete from Server"},
        {"", "Delete from Server"},
    };
    // The type is streamed with a failure so that the output names the failing case.
    for (const auto &[type, title] : cases)
        EXPECT_EQ(UploadActions::deleteTitle({{UploadStrings::uploadType, type}}), title) << type.toStdString();
}

// The long link is on the clipboard at once; only a record made with the shortener on, or the direct link, is
// shortened, and an empty answer leaves the long link.
TEST_F(UploadActionsTest, CopiesPutTheLinkOnTheClipboardAndShortenOnlyWhatTheRecordAsksFor)
{
    // The direct flag picks copyDirectUrl over copyUrl, shortAnswer is what the fake shortener
    // replies, and clipboard and notice are the expected clipboard text and notification body.
    struct Case {
        const char *what;
        QVariantMap record;
        bool direct;
        QString shortAnswer;
        QString clipboard;
        QString notice;
    };
    const QVariantMap plain{{UploadStrings::url, "https://files.example/a.png"},
                            {UploadStrings::directUrl, "https://files.example/direct/a.png"}};
    // The plain record has no shortener key at all, so value(shortener).toBool() is false for it
    // and only the copy asks for shortening.
    QVariantMap shortened = plain;
    shortened.insert(MenubarStrings::shortener, true);
    const QList<Case> cases = {
        {"shortener off", plain, false, "https://s.example/1", "https://files.example/a.png",
         "URL has been copied to clipboard!"},
        {"shortener on", shortened, false, "https://s.example/1", "https://s.example/1",
         "URL has been copied to clipboard!"},
        {"shortener failed", shortened, false, "", "https://files.example/a.png", "URL has been copied to clipboard!"},
        {"direct link", plain, true, "https://s.example/2", "https://s.example/2",
         "Direct URL has been copied to clipboard!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Starts from the services now in use and replaces only shorten, so the other services
        // stay as the fixture set them.
        UploadActions::Services services = UploadActions::services();
        QStringList asked;
        // The fake replies before it returns, so the clipboard already holds the final text when
        // the copy call returns and no flush is needed.
        services.shorten = [&](const QString &url, std::function<void(const QString &)> done) {
            asked << url;
            done(c.shortAnswer);
        };
        UploadActions::setServices(services);
        // Recording restarts on every pass, so the counts of one notification below cover only
        // this case's copy.
        startRecording();
        // The sentinel would still show if a copy put nothing on the clipboard.
        Pasteboard::setString("before");
        c.direct ? UploadActions::copyDirectUrl(c.record) : UploadActions::copyUrl(c.record);
        EXPECT_EQ(Pasteboard::string(), c.clipboard);
        // A direct copy always asks once. In "shortener failed" the record asks once, gets "" back
        // and the clipboard keeps the long link.
        EXPECT_EQ(asked.size(), c.direct || c.record.value(MenubarStrings::shortener).toBool() ? 1 : 0);
        // Only the notice differs between a direct and a plain copy. The status text and the
        // closing of the popover are the same for both.
        EXPECT_EQ(delivered(), (QList<DeliveredNotification>{{"Success", c.notice}}));
        ASSERT_EQ(posted(CoreStrings::setStatus).size(), 1);
        EXPECT_EQ(posted(CoreStrings::setStatus).first().userInfo.value("text"), "URL copied to clipboard!");
        EXPECT_EQ(posted(CoreStrings::closePopover).size(), 1);
    }
}

TEST_F(UploadActionsTest, OlderRecordsWithoutDirectLinkExplainInsteadOfCopying)
{
    // The record has a url but no directUrl key, like one stored before direct links were kept.
    const QVariantMap old{{UploadStrings::url, "https://files.example/old.txt"}};
    Pasteboard::setString("before");
    UploadActions::copyDirectUrl(old);
    // A default Upload is passed because only the old record decides the outcome here.
    UploadActions::createAccessRestrictedUrl(Upload(), old);
    // The alerts are checked only after the flush.
    MainThread::flush(5000);
    EXPECT_EQ(Pasteboard::string(), "before");
    ASSERT_EQ(alerts().size(), 2);
    EXPECT_EQ(alerts().at(0).message, MenubarStrings::directUrlNeedsNewerVersion);
    EXPECT_EQ(alerts().at(1).message, MenubarStrings::featureNeedsNewerVersion);
    // Nothing was copied, so the popover is not asked to close.
    EXPECT_TRUE(posted(CoreStrings::closePopover).isEmpty());
}

// The record goes only once its server confirmed; a refusal (the wrapper has told the user why) keeps it.
TEST_F(UploadActionsTest, DeleteRemovesTheRecordOnlyWhenTheServerConfirms)
{
    // Both server answers run on the same fixture, with the database, the fake's answer, the
    // request log and the recording reset on each pass.
    for (const bool confirms : {true, false}) {
        SCOPED_TRACE(confirms ? "confirmed" : "refused");
        HistoryStore::sharedInstance().clearDatabase();
        addUpload("keep.txt");
        // The second record is the one deleted, so keep.txt shows that the delete removes only the
        // matching record.
        const Upload doomed = addUpload("doomed.png", 30, {{UploadStrings::uploadType, "s3"}});
        m_serverConfirms = confirms;
        m_deleteRequests.clear();
        startRecording();

        // WhenUnsure asks no question for this type, as the last check in the loop shows.
        UploadActions::deleteFromServer(*doomed.record(), UploadActions::Confirm::WhenUnsure);

        ASSERT_EQ(m_deleteRequests.size(), 1);
        // The request names the record by its identifier, and only one request is made per delete.
        EXPECT_EQ(m_deleteRequests.first().value(UploadStrings::identifier), doomed.identifier);
        // After a refusal both records are still there, in the order storedNames returns them.
        const QStringList left = confirms ? QStringList{"keep.txt"} : QStringList{"doomed.png", "keep.txt"};
        EXPECT_EQ(storedNames(), left);
        // uploadEndDone is posted only when a record was actually removed.
        EXPECT_EQ(posted(CoreStrings::uploadEndDone).size(), confirms ? 1 : 0);
        EXPECT_TRUE(alerts().isEmpty()) << "an S3 upload is deleted without a question";
    }
}

// An SSH server may keep the file without saying so: the user is asked first, unless told not to ask again.
TEST_F(UploadActionsTest, SshDeletesAskFirstAndCancelKeepsEverything)
{
    using Confirm = UploadActions::Confirm;
    // Each case gives the record's extra fields, the stored "do not ask" setting, the confirm
    // mode, the presenter's answer, and the expected number of questions, deletion and setting
    // afterwards.
    struct Case {
        const char *what;
        QVariantMap extra;
        bool suppressed;
        Confirm confirm;
        int answer;  // the button chosen: 0 "Delete from server", 1 "Cancel"; plus the ticked box
        int questions;
        bool deleted;
        bool suppressedAfter;
    };
    // In "not asked again" the answer 1 is never used, because no question is shown. "No server
    // path" is asked and confirmed but deletes nothing. "Popover row" passes Confirm::No, which
    // skips the question without touching the setting.
    const QList<Case> cases = {
        {"asked and confirmed", {}, false, Confirm::WhenUnsure, 0, 1, true, false},
        {"asked and cancelled", {}, false, Confirm::WhenUnsure, 1, 1, false, false},
        {"confirmed, box ticked", {}, false, Confirm::WhenUnsure, 0 + Alert::suppressionTicked, 1, true, true},
        {"cancelled, box ticked", {}, false, Confirm::WhenUnsure, 1 + Alert::suppressionTicked, 1, false, true},
        {"not asked again", {}, true, Confirm::WhenUnsure, 1, 0, true, true},
        {"no server path", {{UploadStrings::uploadedTo, ""}}, false, Confirm::WhenUnsure, 0, 1, false, false},
        {"popover row", {}, false, Confirm::No, 1, 0, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        HistoryStore::sharedInstance().clearDatabase();
        const Upload upload = addUpload("file.bin", 60, c.extra);
        // The setting is written on every pass because the user defaults keep the previous pass's
        // value.
        UserDefaults::standard().setObject(MenubarSettings::suppressDeletionAlert.key, c.suppressed);
        QList<AlertRequest> questions;
        // The presenter records each request and returns the case's answer in place of a real
        // dialog.
        Alert::setPresenter([&](const AlertRequest &request) {
            questions << request;
            return c.answer;
        });

        UploadActions::deleteFromServer(*upload.record(), c.confirm);
        // Flushing lets anything the delete queued on the main thread run before the checks.
        MainThread::flush(5000);

        ASSERT_EQ(questions.size(), c.questions);
        if (c.questions) {
            EXPECT_EQ(questions.first().message, "Delete file from server?");
            // The server path is set apart by blank lines on both sides of the informative text.
            EXPECT_TRUE(questions.first().informativeText.contains(
                "\n\n" + upload.record()->value(UploadStrings::uploadedTo).toString() + "\n\n"));
            EXPECT_EQ(questions.first().buttons, (QStringList{"Delete from server", "Cancel"}));
            EXPECT_EQ(questions.first().suppression, "Do not show this message again");
        }
        // There is only one record, so an empty store means it was deleted.
        EXPECT_EQ(storedNames().isEmpty(), c.deleted);
        EXPECT_EQ(UserDefaults::standard().boolValue(MenubarSettings::suppressDeletionAlert.key), c.suppressedAfter);
    }
}

// The running upload is not the deleted one: its record, the queue and the busy flag stay as they were.
TEST_F(UploadActionsTest, DeleteWhileAnUploadRunsLeavesTheRunningUploadAlone)
{
    const Upload done = addUpload("done.png", 60, {{UploadStrings::uploadType, "s3"}});
    const QVariantMap running{{UploadStrings::filename, "big.mov"}, {UploadStrings::inProgress, true}};
    // A different upload is marked as running, with the busy flag set and one file queued, to
    // check afterwards that none of it is touched.
    m_delegate.setUploadInProgress(running);
    UserDefaults::standard().setObject(CoreSettings::isUploading.key, true);
    UserDefaults::standard().setObject(CoreSettings::queue.key, QVariantList{"/tmp/next.txt"});
    // With m_answerLater the fake server keeps its answer back until the test calls
    // m_pendingDelete.
    m_answerLater = true;

    UploadActions::deleteFromServer(*done.record(), UploadActions::Confirm::WhenUnsure);
    EXPECT_EQ(storedNames(), QStringList{"done.png"}) << "nothing goes before the server answers";
    // The held answer is now given as a confirmation.
    m_pendingDelete(true);

    EXPECT_TRUE(storedNames().isEmpty());
    EXPECT_EQ(m_delegate.uploadInProgress(), running);
    EXPECT_TRUE(UserDefaults::standard().boolValue(CoreSettings::isUploading.key));
    EXPECT_EQ(UserDefaults::standard().array(CoreSettings::queue.key), QVariantList{"/tmp/next.txt"});
    // No abort is posted for the running upload.
    EXPECT_TRUE(posted(CoreStrings::abortUpload).isEmpty());
}

TEST_F(UploadActionsTest, MenuOffersWhatTheUploadHasAndSaysWhatIsNotAvailableYet)
{
    struct Case {
        const char *what;
        QString restrictedUrl;
        QString trackingUrl;
        QStringList titles;
    };
    // With no access-restricted link the third entry is a disabled "Create" item. With one, it
    // becomes a submenu holding the link's actions.
    const QList<Case> cases = {
        {"no access-restricted link", "", "",
         {"Copy URL", "Copy Direct URL", "Create access-restricted URL", "Share URL", "-", "Delete from Server"}},
        {"access-restricted link", "https://safe.example/1", "https://safe.example/t/1",
         {"Copy URL", "Copy Direct URL", "Access-restricted URL", "Share URL", "-", "Delete from Server"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new record is added on every pass, but each menu is built only from its own upload.
        Upload upload = addUpload("menu.png");
        upload.restrictedUrl = c.restrictedUrl;
        upload.trackingUrl = c.trackingUrl;
        // The menu is built with no parent, so the unique_ptr is what deletes it.
        std::unique_ptr<QMenu> menu(UploadActions::menu(upload, *upload.record(), UploadActions::Confirm::No, nullptr));
        EXPECT_EQ(titles(menu.get()), c.titles);
        EXPECT_TRUE(item(menu.get(), "deleteFromServer")->isEnabled());
        // Tooltips have to be visible for the disabled item's explanation to show.
        EXPECT_TRUE(menu->toolTipsVisible());
        if (c.restrictedUrl.isEmpty()) {
            QAction *create = item(menu.get(), "createAccessRestrictedUrl");
            EXPECT_FALSE(create->isEnabled());
            EXPECT_EQ(create->toolTip(), MenubarStrings::accessRestrictedNotBuiltYet);
        } else {
            // Index 2 is the third entry, "Access-restricted URL", in the expected titles.
            const QMenu *submenu = menu->actions().at(2)->menu();
            ASSERT_NE(submenu, nullptr);
            EXPECT_EQ(titles(submenu), (QStringList{"Copy access-restricted URL", "Open Tracking",
                                                    "Create new access-restricted URL"}));
            Pasteboard::setString("before");
            // The copy is queued by the trigger, so the clipboard is read only after the flush.
            submenu->actions().first()->trigger();
            MainThread::flush(5000);
            EXPECT_EQ(Pasteboard::string(), c.restrictedUrl);
        }
    }
}

// A menu item's work must not run inside the menu's own event: the work may reload the rows and the menu with them.
// It runs once the event has returned, and never once the view that opened the menu is gone.
TEST_F(UploadActionsTest, MenuItemsWorkAfterTheirEventAndNotAfterTheirViewWentAway)
{
    // The upload is added once for both passes. This type is deleted without a question, so one
    // flush is enough for the request.
    const Upload upload = addUpload("doomed.png", 30, {{UploadStrings::uploadType, "b2"}});
    for (const bool viewStays : {true, false}) {
        SCOPED_TRACE(viewStays ? "view stays" : "view closed");
        m_deleteRequests.clear();
        auto view = std::make_unique<QWidget>();
        // The view is the menu's opener, and its lifetime decides whether the queued work still
        // runs.
        QMenu *menu = UploadActions::menu(upload, *upload.record(), UploadActions::Confirm::No, view.get());

        // The delete is triggered the way the menu itself would trigger it.
        item(menu, "deleteFromServer")->trigger();
        EXPECT_TRUE(m_deleteRequests.isEmpty()) << "deleted inside the menu's event";
        if (!viewStays)
            view.reset();
        MainThread::flush(5000);

        // One request when the view stayed, none once it was gone.
        EXPECT_EQ(m_deleteRequests.size(), viewStays ? 1 : 0);
    }
}
