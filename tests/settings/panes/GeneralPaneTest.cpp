/*
 * Checks the general pane: every checkbox rewrites all five settings and notifies the menu bar and
 * the followers, the pane shows what is stored, the tips switch follows a change made elsewhere,
 * and the launch switch adds or removes an autostart entry. GeneralSettings writes through the
 * shared stores and reads back through new ones opened on the same file. disableHelp is a plain
 * UserDefaults value, while the other four go through SecureDefaults. SetUp resets all five to
 * false before each test.
 */
#include "tests/settings/PrefsFixture.h"
#include "tests/settings/FakeSettingsFollowers.h"

#include "core/CoreSettings.h"
#include "core/CoreStrings.h"
#include "core/SecureDefaults.h"
#include "platform/base/NotificationCenter.h"
#include "platform/plist/UserDefaults.h"
#include "settings/panes/PaneSettings.h"
#include "settings/panes/QVSettings_SettingsViewController.h"
#include "upload/UploadSettings.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// The five settings as another reader finds them in the file: a fresh store, a real decrypt.
struct GeneralSettings
{
    bool notifications = false;
    bool disableHelp = false;
    bool filenames = false;
    bool monochrome = false;
    bool shortener = false;

    // The second SecureDefaults decrypts with the default secret, so a value only counts if it is
    // readable from the file as written.
    static GeneralSettings read()
    {
        UserDefaults defaults(UserDefaults::standard().filePath());
        SecureDefaults settings(defaults);
        settings.setSecret(SecureDefaults::defaultSecret());
        const auto flag = [&settings](const char *key) { return settings.value(Setting<bool>{.key = key}); };
        // The braced values follow the member order, and disableHelp is the only one read without
        // SecureDefaults.
        return {flag("notifications"), defaults.boolValue("disableHelp"), flag("filenames"), flag("monochrome"),
                flag("shortener")};
    }
    // Ends with synchronize so that the file a later read() opens already holds these values.
    void write() const
    {
        SecureDefaults &settings = SecureDefaults::shared();
        settings.setValue(CoreSettings::notifications, notifications);
        settings.setValue(PaneSettings::filenames, filenames);
        settings.setValue(PaneSettings::monochrome, monochrome);
        settings.setValue(UploadSettings::shortener, shortener);
        UserDefaults::standard().setObject("disableHelp", disableHelp);
        UserDefaults::standard().synchronize();
    }
    bool operator==(const GeneralSettings &) const = default;
};

// Googletest calls this to print the two sides of a failed comparison of GeneralSettings.
void PrintTo(const GeneralSettings &s, std::ostream *os)
{
    *os << "{notifications " << s.notifications << ", disableHelp " << s.disableHelp << ", filenames " << s.filenames
        << ", monochrome " << s.monochrome << ", shortener " << s.shortener << '}';
}

class GeneralPaneTest : public PrefsFixture
{
protected:
    void SetUp() override
    {
        PrefsFixture::SetUp();
        GeneralSettings{}.write();
    }

    // The pane gets the fake followers, so observerReloads counts each time the pane tells them to
    // reload.
    std::unique_ptr<QVSettings_SettingsViewController> newPane()
    {
        return std::make_unique<QVSettings_SettingsViewController>(followers);
    }
    static QCheckBox *control(QWidget *pane, const char *name)
    {
        return pane->findChild<QCheckBox *>(QString::fromLatin1(name));
    }

    FakeSettingsFollowers followers;
};

TEST_F(GeneralPaneTest, eachControlRewritesAllFiveSettingsAndTellsTheMenuBarAndTheScreenshotWatch)
{
    struct Case
    {
        const char *control;
        bool checked;
        GeneralSettings expected;
    };
    // The defaults show notifications and tips; both settings store the opposite of their switch.
    const Case cases[] = {
        {"notifications", false, {.notifications = true}},
        {"tipsTricks", false, {.disableHelp = true}},
        {"filenames", true, {.filenames = true}},
        {"monochrome", true, {.monochrome = true}},
        {"shortener", true, {.shortener = true}},
    };
    // The pane is built while everything is false, then every value is set to true behind its
    // back. Unchecking "notifications" must then store {notifications true, the rest false}, which
    // proves the pane wrote all five from its own controls.
    for (const Case &c : cases) {
        GeneralSettings{}.write();
        const auto pane = newPane();
        // Settings changed behind the pane's back show that every control writes all five, not just its own.
        GeneralSettings{true, true, true, true, true}.write();
        // Counted fresh for each case, so each switch must notify the menu bar exactly once and
        // the followers exactly once.
        followers.observerReloads = 0;
        int menuBarUpdates = 0;
        const auto observer = NotificationCenter::defaultCenter().addObserver(
            CoreStrings::updateMenuBarIcon, [&](const Notification &) { ++menuBarUpdates; });

        control(pane.get(), c.control)->setChecked(c.checked);

        EXPECT_EQ(GeneralSettings::read(), c.expected) << c.control;
        EXPECT_EQ(menuBarUpdates, 1) << c.control;
        EXPECT_EQ(followers.observerReloads, 1) << c.control;
    }
}

TEST_F(GeneralPaneTest, thePaneShowsTheStoredSettings)
{
    struct Case
    {
        GeneralSettings stored;
        bool notifications, tips, filenames, monochrome, shortener;
    };
    // Notifications and tips show as checked when their stored flags are false. Storing true for
    // both unchecks both.
    const Case cases[] = {
        {{}, true, true, false, false, false},
        {{.notifications = true, .disableHelp = true}, false, false, false, false, false},
        {{.filenames = true, .monochrome = true, .shortener = true}, true, true, true, true, true},
    };
    for (const Case &c : cases) {
        c.stored.write();
        const auto pane = newPane();
        EXPECT_EQ(control(pane.get(), "notifications")->isChecked(), c.notifications);
        EXPECT_EQ(control(pane.get(), "tipsTricks")->isChecked(), c.tips);
        EXPECT_EQ(control(pane.get(), "filenames")->isChecked(), c.filenames);
        EXPECT_EQ(control(pane.get(), "monochrome")->isChecked(), c.monochrome);
        EXPECT_EQ(control(pane.get(), "shortener")->isChecked(), c.shortener);
        EXPECT_EQ(GeneralSettings::read(), c.stored) << "showing the pane writes nothing";
    }
}

TEST_F(GeneralPaneTest, showingThePaneAgainFollowsTipsSwitchedOffElsewhere)
{
    // Tag 0 is the general pane. Leaving for tag 1 and returning makes it read disableHelp again.
    window->switchViewControllerWithTag(0);
    QCheckBox *tips = control(window->settingsViewController(), "tipsTricks");
    EXPECT_TRUE(tips->isChecked());
    window->switchViewControllerWithTag(1);
    UserDefaults::standard().setObject("disableHelp", true);
    window->switchViewControllerWithTag(0);
    EXPECT_FALSE(tips->isChecked());
    EXPECT_EQ(control(window->settingsViewController(), "notifications")->accessibleName(),
              "Enable desktop notifications");
    saveScreenshot(window.get(), "preferences-general");
}

// The switch shows the registration found when a pane is made; the entry starts the helper next to this program.
TEST_F(GeneralPaneTest, theLaunchSwitchWritesAndRemovesTheAutostartEntry)
{
    // The launch switch's entry lives in the user's autostart folder under the configuration
    // location.
    const QString entry = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + "/autostart/net.quorvo.Ferrywing4Helper.desktop";
    const auto first = newPane();
    QCheckBox *launch = control(first.get(), "launchAtLogin");
    ASSERT_TRUE(launch);
    EXPECT_EQ(launch->accessibleName(), "Launch at Login");
    EXPECT_FALSE(launch->isChecked());
    // A new pane is made after each toggle, so the checkbox state has to come from the entry on
    // disk, not from the first pane.
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        launch->setChecked(on);
        EXPECT_EQ(QFileInfo::exists(entry), on);
        EXPECT_EQ(control(newPane().get(), "launchAtLogin")->isChecked(), on);
        if (on) {
            QFile file(entry);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_TRUE(file.readAll().contains(
                "\nExec=\"" + QFile::encodeName(QCoreApplication::applicationDirPath()) + "/ferrywing-helper\"\n"));
        }
    }
    // The launch switch changes no stored setting, so the followers never reload.
    EXPECT_EQ(followers.observerReloads, 0);
}

}
