/*
 * Drives QVAppDelegate through launch, opened files, landing page imports and window opening,
 * using the shared standard UserDefaults and SecureDefaults instead of a temporary file. The
 * fixture clears launch-related keys, forces the network status to reachable and installs an alert
 * presenter that records each message and answers with alertAnswer, so tests choose an answer
 * without a real dialog unless they clear the presenter. Injected uploader, importer and window
 * factories record what the delegate asks for. Results that arrive only after an alert is answered
 * are awaited with QTest::qWaitFor.
 */
#include "core/CoreSettings.h"
#include "core/CoreEvents.h"
#include "core/CoreStrings.h"
#include "core/app/QVAppDelegate.h"
#include "core/SecureDefaults.h"
#include "platform/desktop/Alert.h"
#include "platform/plist/KeyedArchive.h"
#include "platform/network/Reachability.h"
#include "platform/plist/UserDefaults.h"
#include "tests/support/TimerOrder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class QVAppDelegateTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // These keys live in the shared standard defaults and would otherwise carry over from one
        // test to the next.
        for (const QString &key : {CoreSettings::queue.key, CoreSettings::welcomeWindowSeen.key, CoreSettings::isUploading.key})
            UserDefaults::standard().remove(key);
        // Fixed so that internetConnection() has a known value after launch.
        Reachability::shared().forceStatus(Reachability::Status::ReachableViaWan);
        // The returned number picks the answer; in the tests below 0 imports and 1 cancels.
        Alert::setPresenter([this](const AlertRequest &request) {
            alerts << request.message;
            return alertAnswer;
        });
    }
    // Removes the recording presenter, whose lambda captures this fixture.
    void TearDown() override { Alert::setPresenter({}); }

    QVAppDelegate delegate;
    QStringList alerts;
    int alertAnswer = 0;
};


TEST_F(QVAppDelegateTest, FirstLaunchLeavesEncryptedMarkerAndEmptyRuntimeFlags)
{
    // Leftovers of an earlier session, which launch must clear.
    UserDefaults::standard().setObject(CoreSettings::queue.key, QVariantList{"/left/over"});
    UserDefaults::standard().setObject(CoreSettings::isUploading.key, true);
    delegate.applicationDidFinishLaunching();

    EXPECT_TRUE(delegate.didFinishLaunching());
    const QVariant marker = UserDefaults::standard().object(CoreSettings::welcomeWindowSeen.key);
    // welcomeWindowSeen is written encrypted: data in whole 16-byte blocks that still reads as
    // true with the secret.
    ASSERT_EQ(marker.typeId(), QMetaType::QByteArray);
    EXPECT_EQ(marker.toByteArray().size() % 16, 0);
    EXPECT_TRUE(SecureDefaults::shared().value(CoreSettings::welcomeWindowSeen));
    EXPECT_EQ(UserDefaults::standard().object(CoreSettings::queue.key).toList(), QVariantList{});
    EXPECT_FALSE(UserDefaults::standard().boolValue(CoreSettings::isUploading.key));
    EXPECT_TRUE(delegate.connectionStore().hasConnections());
    // Follows from the status forced in SetUp.
    EXPECT_EQ(delegate.internetConnection(), std::optional<bool>(true));
}

TEST_F(QVAppDelegateTest, FirstRunKeepsConnectionsItCannotRead)
{
    UserDefaults &defaults = UserDefaults::standard();
    SecureDefaults &settings = SecureDefaults::shared();
    const QVariantMap connections{{"4F1C", QVariantMap{{"key", "4F1C"}, {"name", "Work server"}}}};
    struct Case {
        const char *what;
        QVariant marker;  // the stored form of "multipleConnectionsImport"; invalid: written as YES
        QString secret;   // "settingsSecret"; empty: the default
    };
    // Each case leaves the import marker unusable or the secret changed; in every case launch must
    // leave the stored connections untouched.
    const QList<Case> cases = {
        {"damaged marker", QByteArray(32, 'x'), {}},
        {"marker that is no data", QString("YES"), {}},
        {"another secret", {}, "another secret"},
    };
    for (const Case &c : cases) {
        // Written under the default secret first, so stored holds an encrypted value that this
        // secret can read.
        settings.setSecret(SecureDefaults::defaultSecret());
        settings.setValue(CoreSettings::connections, connections);
        settings.setValue(CoreSettings::multipleConnectionsImport, true);
        if (c.marker.isValid())
            defaults.setObject(CoreSettings::multipleConnectionsImport.key, c.marker);
        // A case with no secret writes an invalid QVariant under settingsSecret.
        defaults.setObject(CoreSettings::settingsSecret.key, c.secret.isEmpty() ? QVariant() : QVariant(c.secret));
        const QVariant stored = defaults.object(CoreSettings::connections.key);

        delegate.applicationDidFinishLaunching();

        // Compares the raw stored object, not merely the decoded value.
        EXPECT_EQ(defaults.object(CoreSettings::connections.key), stored) << c.what;
        // Reset before decoding, because launch can change the secret.
        settings.setSecret(SecureDefaults::defaultSecret());
        EXPECT_EQ(settings.value(CoreSettings::connections), connections) << c.what;
    }
    // SetUp does not clear these keys, so they are removed here.
    for (const QString &key :
         {CoreSettings::settingsSecret.key, CoreSettings::connections.key, CoreSettings::multipleConnectionsImport.key})
        defaults.remove(key);
}

TEST_F(QVAppDelegateTest, OpenedFilesUploadFirstQueueRestDropDuplicates)
{
    QTemporaryDir folder;
    const QString template1 = folder.filePath("one.ferrywinglandingpage");
    // An empty template file that exists, unlike the missing one used in the third case.
    QFile(template1).open(QIODevice::WriteOnly);
    delegate.applicationDidFinishLaunching();
    QStringList uploaded;
    QStringList imported;
    delegate.setOpenFilesUploader([&](const QStringList &paths) { uploaded << paths; });
    delegate.setLandingPageImporter([&](const QString &text) { imported << text; });

    struct Case {
        const char *what;
        QStringList opened;
        int alertAnswer;
        QStringList uploaded;
        QVariantList queued;
        int alerts;
    };
    // Traces: in the first case /a.png uploads, /b.png is queued and the second /a.png is dropped;
    // answering 1 to the template imports nothing but /c.png still uploads; a missing template
    // gives two alerts and nothing is uploaded or queued.
    const QList<Case> cases = {
        {"duplicates", {"/a.png", "/b.png", "/a.png"}, 0, {"/a.png"}, {"/b.png"}, 0},
        {"template cancelled, image still uploads", {template1, "/c.png"}, 1, {"/c.png"}, {}, 1},
        {"unreadable template stops the list", {folder.filePath("gone.ferrywinglandingpage"), "/d.png"}, 0, {}, {}, 2},
    };
    for (const Case &c : cases) {
        uploaded.clear();
        alerts.clear();
        alertAnswer = c.alertAnswer;
        // An empty queue before each case, so the queued expectation covers only that case.
        UserDefaults::standard().setObject(CoreSettings::queue.key, QVariantList{});
        delegate.applicationOpenFiles(c.opened);
        // The answer, and with it the rest of the list, comes after the call has returned.
        EXPECT_TRUE(QTest::qWaitFor([&] { return alerts.size() == c.alerts && uploaded == c.uploaded; }, 3000))
            << c.what;
        EXPECT_EQ(UserDefaults::standard().array(CoreSettings::queue.key), c.queued) << c.what;
        EXPECT_EQ(alerts.size(), c.alerts) << c.what;
    }
    // Neither a cancelled nor an unreadable template reaches the importer.
    EXPECT_TRUE(imported.isEmpty());
}

TEST_F(QVAppDelegateTest, ImportedTemplateBecomesTheCustomPageAndOpensItsEditor)
{
    // Records showWindow and each requested section, in the order they are asked for.
    struct SectionsWindow : QVWindowController {
        QStringList *sections;
        explicit SectionsWindow(QStringList *s) : sections(s) {}
        void showWindow() override { *sections << "shown"; }
        void showSection(const char *section) override { *sections << section; }
    };
    QStringList sections;
    delegate.setWindowFactory(QVAppDelegate::Window::Settings, [&] { return std::make_unique<SectionsWindow>(&sections); });
    QTemporaryDir folder;
    const QString opened = folder.filePath("corporate.ferrywinglandingpage");
    // Holds multi-byte UTF-8 and an unreplaced placeholder, so the importer must get the file's
    // text decoded as UTF-8 and otherwise unchanged.
    const QByteArray text = "<h1>Gr\xc3\xbc\xc3\x9f e</h1> __FILENAME__";
    QFile file(opened);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    delegate.applicationDidFinishLaunching();
    QStringList uploaded;
    QStringList imported;
    delegate.setOpenFilesUploader([&](const QStringList &paths) { uploaded << paths; });
    delegate.setLandingPageImporter([&](const QString &html) { imported << html; });
    int editorRequests = 0;
    const auto observer = CoreEvents::onShowLandingPageEditor([&] { ++editorRequests; });
    alertAnswer = 0;  // "Import"

    delegate.applicationOpenFiles({opened, "/e.png"});
    EXPECT_TRUE(imported.isEmpty()) << "imported before the answer";
    // The image after the template uploads only once the template is handled, so waiting for it
    // also waits for the import.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !uploaded.isEmpty(); }, 3000));

    EXPECT_EQ(alerts, QStringList{"You are about to import a new landing page template. Do you want to override your "
                                  "current custom landing page with this new template?"});
    EXPECT_EQ(imported, QStringList{QString::fromUtf8(text)});
    // The settings window is shown first, then turned to its landing page section.
    EXPECT_EQ(sections, (QStringList{"shown", "landingPage"}));
    EXPECT_EQ(uploaded, QStringList{"/e.png"});
    EXPECT_EQ(editorRequests, 0);  // the pane is asked half a second later, once it shows
    EXPECT_TRUE(QTest::qWaitFor([&] { return editorRequests == 1; }, 3000));
}

// The question comes from the read handler of the socket that handed the template over, and the peer leaves while
// it is open, which deletes that socket. Asked in a local event loop, the handler would return into the freed socket
// (AddressSanitizer); asked after it returned, the import goes on.
TEST_F(QVAppDelegateTest, ALandingPageHandedOverThroughASocketOutlivesTheSocket)
{
    // With the presenter cleared, the question is a real modal QMessageBox that the timer below
    // finds and answers.
    Alert::setPresenter({});
    QTemporaryDir folder;
    const QString page = folder.filePath("handed.ferrywinglandingpage");
    QFile file(page);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<p>__FILENAME__</p>");
    file.close();
    delegate.applicationDidFinishLaunching();
    QStringList imported;
    delegate.setLandingPageImporter([&](const QString &html) { imported << html; });

    QLocalServer server;
    ASSERT_TRUE(server.listen(folder.filePath("hand-over")));
    // Becomes null once deleteLater has run, which is how the timer knows the socket has been
    // deleted.
    QPointer<QLocalSocket> handedOver;
    QObject::connect(&server, &QLocalServer::newConnection, [&] {
        handedOver = server.nextPendingConnection();
        // The server-side socket is deleted once the peer disconnects, possibly while the question
        // raised by its own read handler is still open.
        QObject::connect(handedOver, &QLocalSocket::disconnected, handedOver, &QObject::deleteLater);
        QObject::connect(handedOver, &QLocalSocket::readyRead, handedOver,
                         [&] { delegate.applicationOpenFiles({QString::fromUtf8(handedOver->readAll())}); });
    });
    QLocalSocket peer;
    peer.connectToServer(server.fullServerName());
    ASSERT_TRUE(peer.waitForConnected(5000));
    peer.write(page.toUtf8());
    peer.flush();

    // The user: once the question shows, the peer leaves; once its socket is gone, Import.
    bool socketDeleted = false;
    QTimer user;
    // Runs every 10 ms: one tick disconnects the peer once the box shows, and a later tick, after
    // the socket is deleted, clicks Import.
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box && peer.state() == QLocalSocket::ConnectedState)
            peer.disconnectFromServer();
        if (box && peer.state() == QLocalSocket::UnconnectedState && handedOver.isNull()) {
            socketDeleted = true;
            for (QAbstractButton *button : box->buttons()) {
                if (button->text() == "Import")
                    button->click();
            }
        }
    });
    user.start(10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !imported.isEmpty(); }, 10000));
    // Shows the import came after the socket was deleted, not before.
    EXPECT_TRUE(socketDeleted);
    EXPECT_EQ(imported, QStringList{"<p>__FILENAME__</p>"});
}

TEST_F(QVAppDelegateTest, FilesOpenedBeforeLaunchAreHandledOnceAfterIt)
{
    QStringList uploaded;
    delegate.setOpenFilesUploader([&](const QStringList &paths) { uploaded << paths; });
    delegate.applicationOpenFiles({"/early.png"});
    // Launch has not finished, so the opened file is held back.
    EXPECT_TRUE(uploaded.isEmpty());
    delegate.applicationDidFinishLaunching();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !uploaded.isEmpty(); }, 3000));
    // Past a second delay of a second, had the handling put the files off again.
    ASSERT_TRUE(TimerOrder::waitPast(1200));
    // The file is uploaded only once, even though the wait covers a second deferral.
    EXPECT_EQ(uploaded, QStringList{"/early.png"});
}

TEST_F(QVAppDelegateTest, EachWindowIsMadeOnce)
{
    struct CountingWindow : QVWindowController {
        int *shows;
        explicit CountingWindow(int *s) : shows(s) {}
        void showWindow() override { ++*shows; }
    };
    int made = 0;
    int shows = 0;
    delegate.setWindowFactory(QVAppDelegate::Window::Settings, [&] {
        ++made;
        return std::make_unique<CountingWindow>(&shows);
    });
    delegate.openSettingsWindow();
    delegate.openConnectionSettings();
    // The second opener reuses the window the first one made and only shows it again.
    EXPECT_EQ(made, 1);
    EXPECT_EQ(shows, 2);
}

// What the windows' openers do around the window: the popover closes, and each window is told to show its state.
TEST_F(QVAppDelegateTest, OpeningAWindowClosesThePopoverAndShowsWhatItAsksFor)
{
    struct RecordingWindow : QVWindowController
    {
        QStringList &events;
        QString name;
        RecordingWindow(QStringList &e, QString n) : events(e), name(std::move(n)) {}
        void showWindow() override { events << "window:" + name; }
        void showSection(const char *section) override { events << "section:" + QString::fromLatin1(section); }
    };
    QStringList events;
    using Window = QVAppDelegate::Window;
    // Each factory captures its own copy of the name.
    for (const auto &[window, name] : {std::pair{Window::Settings, "Settings"}, std::pair{Window::History, "History"}})
        delegate.setWindowFactory(window,
                                  [&events, name = name] { return std::make_unique<RecordingWindow>(events, name); });
    // Held in a vector so the observers stay registered for the whole test.
    std::vector<NotificationCenter::Observer> observers;
    for (const QString &name : {CoreStrings::closePopover, CoreStrings::reloadSettings, CoreStrings::reloadHistory})
        observers.push_back(NotificationCenter::defaultCenter().addObserver(
            name, [&events, name](const Notification &) { events << name; }));

    struct Case
    {
        const char *what;
        std::function<void()> open;
        QStringList events;
    };
    // The expected lists fix the order: settings reloads before its window shows, while history
    // shows its window before reloading.
    const QList<Case> cases = {
        {"settings", [&] { delegate.openSettingsWindow(); }, {"closePopover", "reloadSettings", "window:Settings"}},
        {"connection settings",
         [&] { delegate.openConnectionSettings(); },
         {"closePopover", "reloadSettings", "window:Settings", "section:connections"}},
        {"history", [&] { delegate.openHistoryWindow(); }, {"closePopover", "window:History", "reloadHistory"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared between cases so each one's expected list covers only its own opener.
        events.clear();
        c.open();
        EXPECT_EQ(events, c.events);
    }
}

}  // namespace
