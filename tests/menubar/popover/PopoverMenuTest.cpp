/*
 * Tests the popover's tip and main menu. Each popoverWillBeShown must post one sync, count the
 * opening and possibly show a tip. The connections submenu is rebuilt from the store on each
 * opening. Choosing a connection makes it active unless an upload is running, in which case an
 * alert is shown. Shortcut display and Quit are checked through an injected shortcut reader and
 * quit command.
 */
#include "core/CoreSettings.h"
#include "tests/menubar/popover/PopoverFixture.h"
#include "tests/support/MainThread.h"

#include "core/connections/ConnectionFields.h"
#include "core/CoreStrings.h"
#include "menubar/MenubarSettings.h"
#include "menubar/MenubarStrings.h"
#include "platform/plist/UserDefaults.h"
#include "settings/panes/PaneSettings.h"

#include <QDateTime>
#include <QMenu>
#include <QTest>
#include <QToolButton>

namespace {

// The created date is parsed as ISO so tests can set the menu's order; the shortcut field is added
// only when one is given.
QVariantMap connection(const QString &key, const QString &created, const QByteArray &shortcut = {})
{
    QVariantMap record{{CoreStrings::key, key},
                       {CoreStrings::name, "Server " + key},
                       {CoreStrings::created, QDateTime::fromString(created, Qt::ISODate)}};
    if (!shortcut.isEmpty())
        record.insert(ConnectionFields::Field::shortcutData, shortcut);
    return record;
}

class PopoverMenuTest : public PopoverFixture
{
protected:
    void SetUp() override
    {
        PopoverFixture::SetUp();
        // Counts doSync posts; the tip test expects exactly one per opening.
        m_doSync = NotificationCenter::defaultCenter().addObserver(CoreStrings::doSync,
                                                                    [this](const Notification &) { ++m_syncs; });
    }

    QMenu *connectionsMenu() const
    {
        // The connections submenu is the mainMenu action whose data is 1; nullptr is returned if
        // there is none.
        for (QAction *item : child<QMenu>("mainMenu")->actions()) {
            if (item->data() == 1)
                return item->menu();
        }
        return nullptr;
    }

    QAction *item(const char *name) const { return m_popover->findChild<QAction *>(QLatin1String(name)); }
    bool tipShown() const { return !child("didYouKnowView")->isHidden(); }

    int m_syncs = 0;
    NotificationCenter::Observer m_doSync;
};


// Each case stores the count found before opening. The stored count must be that plus one: absent
// stores 1, and found 25 stores 26 and shows a tip. With help disabled, 25 is still counted but no
// tip shows.
TEST_F(PopoverMenuTest, TipOnEveryTwentyFifthOpeningUnlessSwitchedOff)
{
    struct Case {
        const char *what;
        QVariant shows;
        bool helpDisabled;
        bool tip;
        qint64 stored;
    };
    const QList<Case> cases = {
        {"first opening", QVariant(), false, false, 1},
        {"found 24", 24, false, false, 25},
        {"found 25", 25, false, true, 26},
        {"found 26", 26, false, false, 27},
        {"found 50", 50, false, true, 51},
        {"found 25, tips off", 25, true, false, 26},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        UserDefaults::standard().setObject(MenubarSettings::popupShows.key, c.shows);
        UserDefaults::standard().setObject(PaneSettings::disableHelp.key, c.helpDisabled);
        const int syncs = m_syncs;
        post(MenubarStrings::popoverWillBeShown);
        EXPECT_EQ(tipShown(), c.tip);
        const QString tip = child<QLabel>("didYouKnowLabel")->text();
        // A shown tip must be one of MenubarStrings::tips; a hidden one must leave the label
        // empty.
        EXPECT_EQ(c.tip ? MenubarStrings::tips.contains(tip) : tip.isEmpty(), true) << tip.toStdString();
        EXPECT_EQ(UserDefaults::standard().object(MenubarSettings::popupShows.key).toLongLong(), c.stored);
        EXPECT_EQ(m_syncs, syncs + 1);
    }
}

// The tip fades rather than hiding at once, hence the 2 s poll; at found 50 a tip would otherwise
// show, so the last check proves the switch was stored.
TEST_F(PopoverMenuTest, SwitchingTipsOffFadesTheTipAway)
{
    UserDefaults::standard().setObject(MenubarSettings::popupShows.key, 25);
    post(MenubarStrings::popoverWillBeShown);
    ASSERT_TRUE(tipShown());
    child<QToolButton>("disableHelpButton")->click();
    EXPECT_TRUE(UserDefaults::standard().boolValue(PaneSettings::disableHelp.key));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tipShown(); }, 2000));
    EXPECT_EQ(child<QLabel>("didYouKnowLabel")->text(), "");
    UserDefaults::standard().setObject(MenubarSettings::popupShows.key, 50);
    post(MenubarStrings::popoverWillBeShown);
    EXPECT_FALSE(tipShown());
}

TEST_F(PopoverMenuTest, ConnectionsOldestFirstWithTheActiveOneChecked)
{
    // Saved out of creation order as C, A, B; the menu must list A, B, C by created date, each
    // item's data its index, with only B checked.
    saveConnections({connection("C", "2026-03-01T10:00:00"), connection("A", "2026-01-01T10:00:00", "sc-A"),
                     connection("B", "2026-02-01T10:00:00")});
    m_delegate.connectionStore().setActiveConnection("B");
    // Only the data "sc-A" converts to a key sequence, so only Server A gets a shortcut, limited
    // to widget scope.
    m_popover->setShortcutReader([](const QByteArray &archive) -> std::optional<QKeySequence> {
        if (archive == "sc-A")
            return QKeySequence("Ctrl+Alt+1");
        return std::nullopt;
    });
    post(MenubarStrings::popoverWillBeShown);

    const QList<QAction *> items = connectionsMenu()->actions();
    ASSERT_EQ(items.size(), 3);
    const QStringList names{"Server A", "Server B", "Server C"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(items[i]->text(), names[i]);
        EXPECT_EQ(items[i]->data(), i);
        EXPECT_EQ(items[i]->isChecked(), i == 1);
    }
    EXPECT_EQ(items[0]->shortcut(), QKeySequence("Ctrl+Alt+1"));
    EXPECT_EQ(items[0]->shortcutContext(), Qt::WidgetShortcut);
    EXPECT_TRUE(items[1]->shortcut().isEmpty());

    // A second opening must replace the items, leaving three.
    post(MenubarStrings::popoverWillBeShown);
    EXPECT_EQ(connectionsMenu()->actions().size(), 3) << "rebuilt, not appended";
}

// With an empty store the submenu holds one disabled placeholder; tooltips are switched on so its
// setup hint can show.
TEST_F(PopoverMenuTest, NoConnectionsGivesOneItemThatDoesNothing)
{
    post(MenubarStrings::popoverWillBeShown);
    const QList<QAction *> items = connectionsMenu()->actions();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0]->text(), MenubarStrings::noConnectionsAvailable);
    EXPECT_FALSE(items[0]->isEnabled());
    EXPECT_EQ(items[0]->toolTip(), MenubarStrings::setUpConnectionInPreferences);
    EXPECT_TRUE(connectionsMenu()->toolTipsVisible());
}

TEST_F(PopoverMenuTest, ChoosingAConnection)
{
    struct Case {
        const char *what;
        bool uploading;
        int tag;
        QString active;
        bool staysOpen;
        int alerts;
    };
    // Tags index the sorted menu, so 2 is C. Tag 7 is past the three items and goes straight to
    // updateActiveConnection, as from a stale menu. It must leave A active, close the popover and
    // raise no alert.
    const QList<Case> cases = {
        {"makes it active and closes", false, 2, "C", false, 0},
        {"while uploading warns and stays open", true, 2, "A", true, 1},
        {"a tag from an older menu changes nothing", false, 7, "A", false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        saveConnections({connection("A", "2026-01-01T10:00:00"), connection("B", "2026-02-01T10:00:00"),
                         connection("C", "2026-03-01T10:00:00")});
        m_delegate.connectionStore().setActiveConnection("A");
        UserDefaults::standard().setObject(CoreSettings::isUploading.key, c.uploading);
        openPopover();
        m_alerts.clear();
        // Tags that exist are triggered through the menu item itself.
        if (c.tag < 3)
            connectionsMenu()->actions().at(c.tag)->trigger();
        else
            m_popover->updateActiveConnection(c.tag);
        // The warning comes through the event queue, late on a busy machine.
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_alerts.size() >= c.alerts; }, 5000)) << c.tag;
        // Runs pending main-thread work so the store and popover state are final before the
        // checks.
        MainThread::flush(5000);
        EXPECT_EQ(m_delegate.connectionStore().activeConnectionKey(), c.active);
        EXPECT_EQ(popoverOpen(), c.staysOpen);
        const QString warning = MenubarStrings::unableToChangeProvider + " / " + MenubarStrings::currentlyUploading;
        EXPECT_EQ(m_alerts, c.alerts ? QStringList{warning} : QStringList{});
    }
}

TEST_F(PopoverMenuTest, RecordedShortcutsAreShownBesideQuickActions)
{
    // Only the note data converts; the clipboard item's data is rejected and leaves it without a
    // shortcut. That key is removed at the end because SetUp does not clear it.
    UserDefaults::standard().setObject(CoreStrings::Shortcut::composeNote, QByteArray("note"));
    UserDefaults::standard().setObject(CoreStrings::Shortcut::pasteboardUpload, QByteArray("unreadable"));
    m_popover->setShortcutReader([](const QByteArray &archive) -> std::optional<QKeySequence> {
        if (archive == "note")
            return QKeySequence("Ctrl+Shift+N");
        return std::nullopt;
    });
    post(MenubarStrings::popoverWillBeShown);
    EXPECT_EQ(item("composeNoteMenuItem")->shortcut(), QKeySequence("Ctrl+Shift+N"));
    EXPECT_TRUE(item("composeNoteMenuItem")->isShortcutVisibleInContextMenu());
    EXPECT_TRUE(item("uploadFromClipboardMenuItem")->shortcut().isEmpty());
    UserDefaults::standard().remove(CoreStrings::Shortcut::pasteboardUpload);
}

// The popover's Quit stops the running transfers as the tray menu's does, instead of ending the program at once.
TEST_F(PopoverMenuTest, QuitIsTheProgramsQuit)
{
    int quits = 0;
    m_popover->setQuitCommand([&quits] { ++quits; });
    item("quitAppMenuItem")->trigger();
    // Polls with qWaitFor's default timeout rather than checking straight after the trigger.
    EXPECT_TRUE(QTest::qWaitFor([&quits] { return quits == 1; }));
}

}  // namespace
