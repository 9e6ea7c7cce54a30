/*
 * Checks the preferences window as a whole. Switching panes by tag sets the title, central widget
 * and height while the top edge stays put, and sections select their toolbar item. The delegate
 * reuses its one settings window, panes still to come are disabled and empty, and the General and
 * Uploads panes share the shortener choice. No pane text may name a Mac thing. The window and
 * delegate come from PrefsFixture, and countPosts counts one notification around an action.
 */
#include "tests/settings/PrefsFixture.h"

#include "core/CoreStrings.h"
#include "core/SecureDefaults.h"
#include "platform/base/NotificationCenter.h"
#include "settings/panes/QVSettings_ServerViewController.h"
#include "upload/UploadSettings.h"

#include <QAction>
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QCheckBox>
#include <QComboBox>
#include <QToolBar>

namespace {

using PreferencesWindowTest = PrefsFixture;

// Counts the posts of name made while action runs; for example, a single pane switch gives 1. The
// observer is a local held until the return.
int countPosts(const QString &name, const std::function<void()> &action)
{
    int posts = 0;
    const auto observer =
        NotificationCenter::defaultCenter().addObserver(name, [&posts](const Notification &) { ++posts; });
    action();
    return posts;
}

TEST_F(PreferencesWindowTest, eachPaneSetsTheTitleAndTheHeightWhileTheTopEdgeStays)
{
    struct Case
    {
        int tag;
        QString title;
    };
    // The last case goes back to Connection, so returning from Mirror is checked as well.
    const Case cases[] = {
        {0, "Preferences"}, {1, "Connection"}, {2, "Uploads"}, {3, "Screenshots"},
        {4, "Landing page"}, {5, "Sync"},      {6, "Mirror"},  {1, "Connection"},
    };
    // A known position gives a top edge to compare against after each switch.
    window->move(100, 120);
    for (const Case &c : cases) {
        const int top = window->geometry().top();
        // Every switch posts the popover close once, including switches that do not involve the
        // landing page.
        const int posts = countPosts("closeLandingPagePreviewPopover", [&] { window->switchViewControllerWithTag(c.tag); });
        // Pending events run before the title and geometry are read.
        QApplication::processEvents();
        EXPECT_EQ(window->windowTitle(), c.title) << c.tag;
        EXPECT_EQ(posts, 1) << c.tag;
        EXPECT_EQ(window->centralWidget(), window->pane(c.tag)) << c.tag;
        EXPECT_EQ(window->geometry().top(), top) << c.tag;
        // The window is exactly the toolbar plus the pane, with nothing else in the height.
        EXPECT_EQ(window->height(), window->toolbar()->height() + window->pane(c.tag)->height()) << c.tag;
    }
}

TEST_F(PreferencesWindowTest, sectionsSelectTheirToolbarItemAndPane)
{
    struct Case
    {
        const char *section;
        const char *item;
        QString title;
    };
    const Case cases[] = {
        {"landingPage", "Landing page", "Landing page"},
        {"connections", "Connections", "Connection"},
    };
    for (const Case &c : cases) {
        // Starting on Screenshots means each section has to change the pane.
        window->switchViewControllerWithTag(3);
        window->showSection(c.section);
        EXPECT_EQ(window->windowTitle(), c.title) << c.section;
        EXPECT_TRUE(find<QAction>(c.item)->isChecked()) << c.section;
    }
}

TEST_F(PreferencesWindowTest, theDelegateMakesOneWindowAndReopensItOnTheLastPane)
{
    // The fixture's window is dropped so that the delegate's window is the only settings window
    // among the top-level widgets.
    window.reset();
    delegate.setWindowFactory(QVAppDelegate::Window::Settings, [this] {
        return std::make_unique<QVSettingsViewController>(delegate.connectionStore(), delegate, nullptr,
                                                          QVSettingsViewController::ConnectionTester{});
    });
    // Collects every top-level QVSettingsViewController, so a second window would show up as a
    // second entry.
    const auto settingsWindows = [] {
        QList<QVSettingsViewController *> windows;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *preferences = qobject_cast<QVSettingsViewController *>(widget))
                windows << preferences;
        }
        return windows;
    };

    // Opening posts reloadSettings exactly once.
    EXPECT_EQ(countPosts(CoreStrings::reloadSettings, [&] { delegate.openSettingsWindow(); }), 1);
    ASSERT_EQ(settingsWindows().size(), 1);
    QVSettingsViewController *preferences = settingsWindows().first();
    EXPECT_TRUE(preferences->isVisible());
    EXPECT_EQ(preferences->windowTitle(), "Preferences");

    // Moves the open window to Connection before closing it; reopening must then show that pane
    // again.
    delegate.openConnectionSettings();
    preferences->close();
    EXPECT_FALSE(preferences->isVisible());
    EXPECT_EQ(countPosts(CoreStrings::reloadSettings, [&] { delegate.openSettingsWindow(); }), 1);
    // The same pointer is back, and no new window was made.
    EXPECT_EQ(settingsWindows(), QList<QVSettingsViewController *>{preferences});
    EXPECT_TRUE(preferences->isVisible());
    EXPECT_EQ(preferences->windowTitle(), "Connection");
}

TEST_F(PreferencesWindowTest, panesStillToComeKeepTheirPlaceWithoutControlsAndSaySo)
{
    const QString notYet = "The %1 settings are not available in Ferrywing for Linux yet.";
    // An empty entry marks a built pane, which must be enabled. Tag 5, Sync, must be disabled,
    // show this text as its tooltip and hold no child widgets.
    const QStringList toolTips = {"", "", "", "", "", notYet.arg("Sync"), "", ""};
    for (int tag = 0; tag < QVSettingsViewController::paneCount; ++tag) {
        const QAction *item = window->toolbar()->actions().value(tag);
        ASSERT_NE(item, nullptr);
        const bool built = toolTips[tag].isEmpty();
        EXPECT_EQ(item->isEnabled(), built) << tag;
        if (!built) {
            EXPECT_EQ(item->toolTip(), toolTips[tag]);
            EXPECT_TRUE(window->pane(tag)->findChildren<QWidget *>().isEmpty()) << tag;
        }
    }
}

// Shortening is switched in two panes; each shows what the other stored when it is shown again.
TEST_F(PreferencesWindowTest, theGeneralAndUploadsPanesShowTheShortenerTheOtherChose)
{
    // All three are cleared so Uploads starts at "Do not shorten URL".
    for (const Setting<bool> *setting :
         {&UploadSettings::shortener, &UploadSettings::shortenerFerwy, &UploadSettings::shortenerCustom})
        SecureDefaults::shared().setValue(*setting, false);
    // Opened only after the values are stored.
    openWindow();
    const auto shortenLinks = [&] { return window->pane(0)->findChild<QCheckBox *>("shortener"); };
    const auto shortener = [&] { return window->pane(2)->findChild<QComboBox *>("shortenerSelect"); };
    window->switchViewControllerWithTag(2);
    ASSERT_EQ(shortener()->currentText(), "Do not shorten URL");
    window->switchViewControllerWithTag(0);
    // Checking the General pane's box must show the ferwy.net shortener in Uploads.
    shortenLinks()->click();
    window->switchViewControllerWithTag(2);
    EXPECT_EQ(shortener()->currentText(), "Use ferwy.net shortener");
    saveScreenshot(window.get(), "preferences-uploads-shortener-from-general");

    shortener()->setCurrentIndex(0);
    // setCurrentIndex does not emit activated, so the signal is emitted by hand the way a user's
    // choice would emit it.
    emit shortener()->activated(0);
    window->switchViewControllerWithTag(0);
    EXPECT_FALSE(shortenLinks()->isChecked());
}

// What every pane shows or reads out names what a Linux desktop has: the tray, not the menu bar; this computer, not
// a Mac.
TEST_F(PreferencesWindowTest, noPaneNamesAMacThing)
{
    // Gathers every accessible name and tooltip, plus label, button and combo item texts, from all
    // panes.
    QStringList texts;
    for (int tag = 0; tag < QVSettingsViewController::paneCount; ++tag) {
        for (const QWidget *widget : window->pane(tag)->findChildren<QWidget *>()) {
            texts << widget->accessibleName() << widget->toolTip();
            if (const auto *label = qobject_cast<const QLabel *>(widget))
                texts << label->text();
            if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
                texts << button->text();
            if (const auto *box = qobject_cast<const QComboBox *>(widget)) {
                for (int item = 0; item < box->count(); ++item)
                    texts << box->itemText(item);
            }
        }
    }
    for (const QString &text : texts) {
        // Plain substring matches that are case-sensitive, so "Mac" also catches a longer word
        // that contains it.
        for (const char *mac : {"menu bar", "Menu bar", "Mac", ".app", "Retina", "Notification Center",
                                "Share Extension", "Finder"})
            EXPECT_FALSE(text.contains(QLatin1String(mac))) << text.toStdString();
    }
}

}
