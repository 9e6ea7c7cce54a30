#include "app/TransportSetUp.h"
#include "app/TrayApplication.h"
#include "capture/CaptureSettings.h"
#include "core/CoreStrings.h"
#include "core/SecureDefaults.h"
#include "menubar/status/QVDragDropView.h"
#include "tests/support/BuildTree.h"
#include "tests/support/FakeAdbServer.h"
#include "tests/support/MainThread.h"
#include "tests/support/NotificationRecorder.h"
#include "tests/support/Patience.h"
#include "tests/support/VirtualDisplay.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <gtest/gtest.h>

// The program's menus as it runs on a real X server: every enabled entry of the status menu and of the popover's
// menus is clicked and must show that it did something; every disabled entry must say what is missing.
namespace {

const QSize screenSize(1024, 768);
constexpr int waitMs = patienceMs;
const QString connectionKey = QStringLiteral("A");
const QString connectionName = QStringLiteral("Test server");
// The test's connection has no password stored: every upload stops at the credentials check with this alert.
const QString uploadStarted = QStringLiteral("alert: Required credentials are missing.");
const QString selectionOverlay = QStringLiteral("window: ScreenSelectionOverlay");

// What each enabled entry visibly does, by the text it shows; a text does the same in every menu.
const QMap<QString, QString> effects = {
    {"Upload From Clipboard", uploadStarted},
    {"Capture & Upload Screen", uploadStarted},
    {"Capture & Upload Selection", selectionOverlay},
    {"Capture & Annotate", selectionOverlay},
    // No device is connected: adb asks the test's server, libimobiledevice finds no usbmuxd.
    {"Capture & Upload Android Screen", "alert: No connected and running Android devices have been found"},
    {"Capture & Upload iOS Screen", "alert: No connected and running iOS devices found."},
    {"Capture Screen Recording", "window: QVScreenRecordingWindow"},
    {"Preferences...", "window: QVSettingsViewController"},
    {"Upload History...", "window: QVHistoryViewController"},
    {"About Ferrywing", "window: QVCreditsWindowController"},
    {"Compose Note...", "window: QVComposeNoteWindowController"},
    {"Help", "url: " + CoreStrings::supportSite},
    {"Quit Ferrywing", "quit"},
    {connectionName, "active connection: " + connectionKey},
};

// The tooltip's own window, once it shows.
QWidget *toolTip()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->inherits("QTipLabel") && window->isVisible())
            return window;
    }
    return nullptr;
}

constexpr const char *marker = "FERRYWING_MENUS_XVFB";

QString shownText(const QAction *action)
{
    return QString(action->text()).replace("&&", "&");
}

QAction *entry(const QMenu &menu, const QString &text)
{
    for (QAction *action : menu.actions()) {
        if (action->isVisible() && shownText(action) == text)
            return action;
    }
    return nullptr;
}

QList<QWidget *> shownWindows()
{
    QList<QWidget *> windows;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && !qobject_cast<QMenu *>(window) && !window->inherits("QTipLabel"))
            windows << window;
    }
    return windows;
}

// Links the program would open in the browser.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    UrlCatcher() { QDesktopServices::setUrlHandler("https", this, "open"); }
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler("https"); }
    QList<QUrl> urls;

public slots:
    void open(const QUrl &url) { urls << url; }
};

class ProgramMenus : public testing::Test, protected NotificationRecorder, public QObject
{
protected:
    enum class Menu { Status, Popover, Screenshots };

    static void SetUpTestSuite()
    {
        if (!VirtualDisplay::isInside(marker))
            return;
        registerConnectors();
        s_adb = new FakeAdbServer;
        qputenv("ANDROID_ADB_SERVER_PORT", QByteArray::number(s_adb->port()));
        qputenv("USBMUXD_SOCKET_ADDRESS", "UNIX:/nonexistent/usbmuxd");
        s_tray = new TrayApplication;
        s_tray->launch();
    }
    static void TearDownTestSuite()
    {
        delete s_tray;
        s_tray = nullptr;
        delete s_adb;
        s_adb = nullptr;
    }

    void SetUp() override
    {
        if (!VirtualDisplay::isInside(marker))
            GTEST_SKIP() << "runs inside the Xvfb of ProgramMenusTest.InsideXvfb";
        qApp->installEventFilter(this);
        QGuiApplication::clipboard()->setText(QStringLiteral("Text to upload"));
        s_tray->delegate().connectionStore().saveConnections(
            {{connectionKey, QVariantMap{{CoreStrings::key, connectionKey}, {CoreStrings::name, connectionName}}}});
        s_tray->delegate().connectionStore().setActiveConnection({});
        startRecording();
        ASSERT_TRUE(QTest::qWaitFor([] { return statusWindow() != nullptr; }, waitMs));
    }
    void TearDown() override
    {
        stopRecording();
        qApp->removeEventFilter(this);
        SecureDefaults::shared().setValue(CaptureSettings::annotateApp, 0);
    }

    // Asking the program to quit is noted, and the test goes on; so is every menu that closes.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Hide && watched->inherits("QMenu"))
            m_menuClosed = true;
        if (event->type() != QEvent::Quit)
            return false;
        m_quitRequested = true;
        return true;
    }

    // Without a tray on this display the icon lives in the status window.
    static QVDragDropView *statusWindow()
    {
        for (QWidget *window : shownWindows()) {
            if (auto *view = qobject_cast<QVDragDropView *>(window))
                return view;
        }
        return nullptr;
    }

    static QWidget *popover()
    {
        for (QWidget *window : shownWindows()) {
            if (window->inherits("PopoverWindow"))
                return window;
        }
        return nullptr;
    }

    // A quit request only reaches a running event loop, so the test body runs inside one.
    static void insideEventLoop(const std::function<void()> &body)
    {
        QTimer::singleShot(0, [&] {
            body();
            QCoreApplication::exit();
        });
        QCoreApplication::exec();
    }

    // Opens the menu the way a user does: a right click on the status icon, or a click on one of the popover's
    // buttons. A tool button's menu keeps its own event loop until it closes.
    void open(Menu menu)
    {
        if (menu == Menu::Status) {
            const QPoint at = statusWindow()->rect().center();
            QContextMenuEvent rightClick(QContextMenuEvent::Mouse, at, statusWindow()->mapToGlobal(at));
            QApplication::sendEvent(statusWindow(), &rightClick);
            return;
        }
        if (!popover()) {
            // Without a window manager the X server's focus moves reach the program a little late: one still on its
            // way from the last closed window would count as leaving the popover and close it again.
            QTest::qWait(600);
            QTest::mouseClick(statusWindow(), Qt::LeftButton);
            ASSERT_TRUE(QTest::qWaitFor([] { return popover() != nullptr; }, waitMs));
            ASSERT_TRUE(QTest::qWaitForWindowActive(popover()));
        }
        const char *button = menu == Menu::Popover ? "menuButton" : "captureScreenshotButton";
        QTest::mouseClick(popover()->findChild<QToolButton *>(button), Qt::LeftButton);
    }

    using Step = std::function<void(QMenu &)>;

    // Opens the menu, then takes each step on the next menu that shows (the one opened, then the submenus the
    // steps open). The steps run from a timer, so they also run while a menu keeps its own event loop.
    // A menu closes when the program loses the focus. Without a window manager the X server's focus moves reach
    // the program late, and one from a window closed just before can close the menu just opened: a menu that
    // closes before its last step is opened again.
    void openAndStep(Menu menu, const QList<Step> &steps)
    {
        qsizetype done = 0;
        const QMenu *last = nullptr;
        QElapsedTimer elapsed;
        elapsed.start();
        const auto finished = [&] { return done == steps.size() || elapsed.hasExpired(waitMs); };
        QTimer poll;
        poll.setInterval(50);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *shown = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (shown && shown != last && done < steps.size()) {
                last = shown;
                steps[done++](*shown);
            }
            // A menu that keeps its own event loop would hold up the test for as long as it stays open.
            if (finished())
                closeAllMenus();
        });
        poll.start();
        while (!finished()) {
            done = 0;
            last = nullptr;
            m_menuClosed = false;
            open(menu);
            if (!QTest::qWaitFor([&] { return finished() || (m_menuClosed && done < steps.size()); }, waitMs))
                break;
        }
        EXPECT_TRUE(done == steps.size()) << done << " steps taken";
        poll.stop();
        closeAllMenus();
    }

    struct Entry
    {
        QString text;
        bool enabled = false;
        QString toolTip;
        bool submenu = false;
    };

    static QList<Step> clicks(const QStringList &path)
    {
        QList<Step> steps;
        for (const QString &text : path)
            steps << [text](QMenu &shown) { clickEntry(shown, text); };
        return steps;
    }

    // The entries as the menu at the end of `path` shows them now.
    QList<Entry> shownEntries(Menu menu, const QStringList &path = {})
    {
        QList<Entry> entries;
        openAndStep(menu, clicks(path) << [&entries](QMenu &shown) {
            for (const QAction *action : shown.actions()) {
                if (!action->isSeparator() && action->isVisible())
                    entries << Entry{shownText(action), action->isEnabled(), action->toolTip(),
                                     action->menu() != nullptr};
            }
        });
        return entries;
    }

    static void clickEntry(QMenu &menu, const QString &text)
    {
        QAction *action = entry(menu, text);
        ASSERT_NE(action, nullptr) << text.toStdString();
        QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(action).center());
    }

    static void closeAllMenus()
    {
        while (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget()))
            menu->close();
    }

    struct Snapshot
    {
        qsizetype alerts = 0;
        QList<QWidget *> windows;
        qsizetype urls = 0;
        QString activeConnection;
    };

    Snapshot snapshot()
    {
        m_quitRequested = false;
        return {alerts().size(), shownWindows(), m_urls.urls.size(),
                s_tray->delegate().connectionStore().activeConnectionKey()};
    }

    // What the program visibly did since the snapshot.
    QStringList effectsSince(const Snapshot &before)
    {
        QStringList seen;
        for (const AlertRequest &alert : alerts().mid(before.alerts))
            seen << "alert: " + alert.message;
        for (QWidget *window : shownWindows()) {
            if (!before.windows.contains(window))
                seen << QStringLiteral("window: ") + window->metaObject()->className();
        }
        for (const QUrl &url : m_urls.urls.mid(before.urls))
            seen << "url: " + url.toString();
        if (m_quitRequested)
            seen << "quit";
        const QString active = s_tray->delegate().connectionStore().activeConnectionKey();
        if (active != before.activeConnection)
            seen << "active connection: " + active;
        return seen;
    }

    // Puts things back for the next entry: new windows closed (a selection is cancelled), the active connection
    // as it was.
    void undo(const Snapshot &before)
    {
        for (QWidget *shown : shownWindows()) {
            if (before.windows.contains(shown))
                continue;
            const QPointer<QWidget> window(shown);
            QTest::keyClick(window, Qt::Key_Escape);
            if (window)
                window->close();
        }
        s_tray->delegate().connectionStore().setActiveConnection(before.activeConnection);
        QTest::qWait(100);
    }

    void clickAndExpect(Menu menu, const QStringList &path)
    {
        const QString expected = effects.value(path.last());
        ASSERT_FALSE(expected.isEmpty()) << "no effect known for the enabled entry \"" << path.last().toStdString()
                                         << "\"";
        const Snapshot before = snapshot();
        openAndStep(menu, clicks(path));
        EXPECT_TRUE(QTest::qWaitFor([&] { return effectsSince(before).contains(expected); }, waitMs))
            << "expected \"" << expected.toStdString() << "\", saw: " << effectsSince(before).join(", ").toStdString();
        undo(before);
    }

    // Every entry of the menu and its submenus.
    void checkEveryEntry(Menu menu, const QStringList &path = {})
    {
        for (const Entry &entry : shownEntries(menu, path)) {
            const QStringList entryPath = path + QStringList{entry.text};
            SCOPED_TRACE(entryPath.join(" > ").toStdString());
            if (!entry.enabled) {
                EXPECT_FALSE(entry.toolTip.isEmpty());
                EXPECT_NE(entry.toolTip, entry.text);
            } else if (entry.submenu) {
                checkEveryEntry(menu, entryPath);
            } else {
                clickAndExpect(menu, entryPath);
            }
        }
    }

    static TrayApplication *s_tray;
    static FakeAdbServer *s_adb;
    bool m_quitRequested = false;
    bool m_menuClosed = false;
    UrlCatcher m_urls;
};

TrayApplication *ProgramMenus::s_tray = nullptr;
FakeAdbServer *ProgramMenus::s_adb = nullptr;

}

TEST(ProgramMenusTest, InsideXvfb)
{
    if (VirtualDisplay::isInside(marker))
        GTEST_SKIP() << "already inside Xvfb";
    if (QStandardPaths::findExecutable("Xvfb").isEmpty())
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh --test)";
    VirtualDisplay display;
    ASSERT_TRUE(display.start(screenSize));

    EXPECT_TRUE(display.runsTestsInside("ProgramMenus.*", marker, 3, 300000));
}

// Annotating captures a selection both for the built-in annotation editor and for an outside app.
TEST_F(ProgramMenus, EveryEnabledEntryDoesSomethingAndEveryDisabledOneSaysWhatIsMissing)
{
    for (const qint64 annotateApp : {0, 2}) {
        SCOPED_TRACE("annotate_app " + std::to_string(annotateApp));
        SecureDefaults::shared().setValue(CaptureSettings::annotateApp, annotateApp);
        insideEventLoop([this] {
            for (const auto &[menu, name] : {std::pair{Menu::Status, "status menu"},
                                             std::pair{Menu::Popover, "popover menu"},
                                             std::pair{Menu::Screenshots, "screenshot menu"}}) {
                SCOPED_TRACE(name);
                checkEveryEntry(menu);
            }
        });
    }
}

TEST_F(ProgramMenus, DropWithCtrlOpensTheConnectionChooserAndEscapeUploadsNothing)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QDir::home().filePath("dropped.png"))});
    QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::ControlModifier);
    QApplication::sendEvent(statusWindow(), &enter);
    QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::ControlModifier);
    QApplication::sendEvent(statusWindow(), &drop);

    const auto chooser = [] {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->isVisible() && window->windowTitle() == "Ferrywing Connection Chooser")
                return window;
        }
        return static_cast<QWidget *>(nullptr);
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return chooser() != nullptr; }, waitMs)) << "no chooser after a Ctrl-drop";
    QTest::keyClick(chooser(), Qt::Key_Escape);
    EXPECT_FALSE(chooser());
    // After whatever the cancel queued on the main thread.
    MainThread::flush(waitMs);
    EXPECT_TRUE(alerts().isEmpty());
}

// Pictures of the menus, with the tooltip of a disabled entry, for a person to look at.
TEST_F(ProgramMenus, Looks)
{
    const QString folder = BuildTree::testOutput("tray-menus");
    QDir().mkpath(folder);
    const auto pictureWithToolTip = [&](Menu menu, const QString &text, const QString &name) {
        openAndStep(menu, {[&](QMenu &shown) {
            QAction *action = entry(shown, text);
            ASSERT_NE(action, nullptr);
            const QPoint at = shown.actionGeometry(action).center();
            QHelpEvent help(QEvent::ToolTip, at, shown.mapToGlobal(at));
            QApplication::sendEvent(&shown, &help);
            // Only a disabled entry says something: why it is disabled.
            if (!action->isEnabled()) {
                ASSERT_TRUE(QTest::qWaitFor([] { return toolTip() != nullptr; }, waitMs));
                ASSERT_TRUE(QTest::qWaitForWindowExposed(toolTip()));
            }
            const QString path = folder + "/" + name + ".png";
            EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(path));
            std::printf("screenshot: %s\n", qPrintable(path));
        }});
    };
    insideEventLoop([&] {
        pictureWithToolTip(Menu::Status, "Capture Screen Recording", "status-menu");
        pictureWithToolTip(Menu::Popover, "Capture Screen Recording", "popover-menu");
        pictureWithToolTip(Menu::Screenshots, "Capture & Annotate", "popover-screenshot-menu");
    });
}

#include "ProgramMenusTest.moc"
