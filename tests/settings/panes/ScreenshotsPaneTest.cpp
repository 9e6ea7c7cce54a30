/*
 * Tests the Screenshots pane on its own, built over FakeSettingsFollowers. Each control's choice
 * is checked in the stored, encrypted settings and then again after reopen rebuilds the pane. A
 * global environment installs a desktop entry named "Sketch Test" for PNG images. Its script
 * writes the path it was given into the home folder, so an annotate choice can be seen opening a
 * real application. Stored reads the settings file through its own UserDefaults and
 * SecureDefaults. SetUp clears the pane's keys, counts menu bar icon updates and builds the first
 * pane.
 */
#include "tests/settings/PrefsFixture.h"
#include "tests/settings/FakeSettingsFollowers.h"

#include "capture/CaptureSettings.h"
#include "capture/ScreenshotAnnotation.h"
#include "core/CoreStrings.h"
#include "core/SecureDefaults.h"
#include "platform/base/NotificationCenter.h"
#include "platform/plist/UserDefaults.h"
#include "settings/panes/QVSettings_AndroidScreenshotViewController.h"
#include "settings/panes/QVSettings_ScreenshotsViewController.h"
#include "settings/ShortcutRecorder.h"
#include "tests/support/TestFiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QToolBar>
#include <QStandardPaths>
#include <QTest>

namespace {

// The stored keys this pane writes; removing them gives every test the defaults.
const QStringList keys = {"annotate_app", "annotate_desktopEntry", "screenshot_format", "screenshot_downscale",
                          "legacyScreenshot_enabled", "legacyScreenshot_remove", "legacyScreenshot_directory"};
// The entry's file name, which is also the value expected in annotate_desktopEntry.
const QString sketchEntry = QStringLiteral("fw-test-sketch.desktop");

// The file the sketch script writes, since QDir::homePath follows HOME here.
QString openedWithFile()
{
    return QDir::homePath() + "/opened-with.txt";
}

// An image application of the desktop's, installed before anything asks the desktop for its applications: it
// writes the file it was started with into the home folder.
class ImageApplicationEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        const QString script = QDir::homePath() + "/sketch.sh";
        // The script prints its first argument, the opened file, without a newline, so the file's
        // bytes equal the path.
        TestFiles::write(script, "#!/bin/sh\nprintf %s \"$1\" > \"$HOME/opened-with.txt\"\n");
        // Owner-only permissions that include execute, so the Exec line can run the script.
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString applications =
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/applications/";
        // %f in Exec is replaced by the file's path, and MimeType makes the entry a handler for
        // PNG.
        TestFiles::write(applications + sketchEntry, "[Desktop Entry]\nType=Application\nName=Sketch Test\nExec="
                                                         + script.toUtf8() + " %f\nMimeType=image/png;\n");
        // As installing an application does: the desktop finds applications by MIME type through this index.
        QProcess::execute("update-desktop-database", {applications});
    }
};

// Registered during static initialisation, so gtest runs its SetUp before the first test.
[[maybe_unused]] testing::Environment *const imageApplication =
    testing::AddGlobalTestEnvironment(new ImageApplicationEnvironment);

struct Stored
{
    // Opens the standard settings file afresh, so each Stored sees what is on disk at the time it
    // is built.
    UserDefaults defaults{UserDefaults::standard().filePath()};
    SecureDefaults settings{defaults};
    // Values are decrypted with SecureDefaults::defaultSecret().
    Stored() { settings.setSecret(SecureDefaults::defaultSecret()); }
    // The value as stored, decrypted; invalid when absent.
    QVariant secure(const QString &key) const
    {
        const QVariant value = defaults.object(key);
        // An absent key gives an invalid QVariant, which lets tests check a removal.
        return value.isValid() ? settings.decrypt(value, key) : QVariant();
    }
};

class ScreenshotsPaneTest : public PrefsFixture
{
protected:
    void SetUp() override
    {
        PrefsFixture::SetUp();
        for (const QString &key : keys)
            UserDefaults::standard().remove(key);
        // Held as a member so the count covers the whole test.
        menuBarObserver = NotificationCenter::defaultCenter().addObserver(
            CoreStrings::updateMenuBarIcon, [this](const Notification &) { ++menuBarUpdates; });
        reopen();
    }

    void reopen()
    {
        // The old pane is destroyed before the new one is built, so the new one reads only stored
        // settings and findChild cannot hit old controls.
        pane.reset();
        pane = std::make_unique<QVSettings_ScreenshotsViewController>(followers);
        pane->show();
    }
    template <typename T = QWidget>
    T *control(const char *name) const
    {
        T *widget = pane->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    void choose(const char *name, const QString &item) const
    {
        QComboBox *box = control<QComboBox>(name);
        const int index = box->findText(item);
        ASSERT_GE(index, 0) << item.toStdString();
        // setCurrentIndex alone does not emit activated, so the signal is emitted as a user's pick
        // would emit it.
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    QFileDialog *folderPanel() const
    {
        // Only a visible dialog counts, and null means browsing opened no panel.
        for (QFileDialog *dialog : pane->findChildren<QFileDialog *>("screenshotsFolderPanel")) {
            if (dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }
    void chooseFolder(const QString &folder)
    {
        // The desktop folder is created first, because the panel is expected to open there.
        ASSERT_TRUE(QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)));
        control<QPushButton>("browseButton")->click();
        QFileDialog *dialog = folderPanel();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->directory().absolutePath(),
                  QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
        EXPECT_TRUE(dialog->testOption(QFileDialog::ShowDirsOnly));
        EXPECT_TRUE(dialog->filter().testFlag(QDir::Hidden));
        dialog->selectFile(folder);
        static_cast<QDialog *>(dialog)->accept();
    }

    std::unique_ptr<QVSettings_ScreenshotsViewController> pane;
    NotificationCenter::Observer menuBarObserver;
    FakeSettingsFollowers followers;
    // Counts the posts of updateMenuBarIcon.
    int menuBarUpdates = 0;
};

TEST_F(ScreenshotsPaneTest, popUpsStoreTheirChoiceAndReadBack)
{
    struct Case
    {
        const char *popUp;
        QString item;
        const char *key;
        qint64 value;
        QString desktopEntry;
    };
    // "Sketch Test" and the default application both store 1 and differ only in
    // annotate_desktopEntry. The built-in editor stores 0 and an empty entry.
    const Case cases[] = {
        {"annotateSwitch", "Sketch Test", "annotate_app", 1, sketchEntry},
        {"annotateSwitch", "Default image application", "annotate_app", 1, {}},
        {"annotateSwitch", "Ferrywing (built-in editor)", "annotate_app", 0, {}},
        {"formatSwitch", "JPG", "screenshot_format", 1, {}},
        {"formatSwitch", "PNG", "screenshot_format", 0, {}},
    };
    for (const Case &c : cases) {
        choose(c.popUp, c.item);
        // Built after the choice, so it reads what the choice wrote to disk.
        const Stored stored;
        EXPECT_EQ(stored.secure(c.key).toLongLong(), c.value) << c.item.toStdString();
        EXPECT_EQ(stored.secure("annotate_desktopEntry").toString(), c.desktopEntry) << c.item.toStdString();
        reopen();
        EXPECT_EQ(control<QComboBox>(c.popUp)->currentText(), c.item);
    }
}

TEST_F(ScreenshotsPaneTest, choicesOfOtherPlatformsStillReadBack)
{
    struct Case
    {
        qint64 annotateApp;
        QString desktopEntry;
        QString shown;
    };
    // Each stored pair is shown by name, and an entry that is no longer installed shows its file
    // name marked "(not installed)".
    const Case cases[] = {{3, {}, "Napkin"}, {4, {}, "Annotate"},
                          {1, "gone.desktop", "gone.desktop (not installed)"}};
    for (const Case &c : cases) {
        SecureDefaults::shared().setValue(CaptureSettings::annotateApp, c.annotateApp);
        SecureDefaults::shared().setValue(CaptureSettings::annotateDesktopEntry, c.desktopEntry);
        reopen();
        EXPECT_EQ(control<QComboBox>("annotateSwitch")->currentText(), c.shown);
        EXPECT_EQ(Stored().secure("annotate_app").toLongLong(), c.annotateApp) << "reading stores nothing";
    }
}

TEST_F(ScreenshotsPaneTest, theChosenDesktopApplicationAnnotatesAndItsHintNamesIt)
{
    // With the hint's flag removed, opening the annotation shows the hint alert.
    SecureDefaults::shared().defaults().remove(CaptureSettings::previewHintShown.key);
    choose("annotateSwitch", "Sketch Test");
    const QString shot = QDir::homePath() + "/shot.png";
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(shot));
    QFile::remove(openedWithFile());
    ScreenshotAnnotation().open(image, shot);
    // Waits up to 15 seconds for the desktop to start the script.
    EXPECT_TRUE(QTest::qWaitFor([] { return QFile::exists(openedWithFile()); }, 15000));
    QFile opened(openedWithFile());
    ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
    // The application received the screenshot's path.
    EXPECT_EQ(opened.readAll(), shot.toUtf8());
    ASSERT_TRUE(waitForAlerts(1));
    EXPECT_EQ(alerts().first().message,
              "Use Sketch Test to annotate your screenshot and use the share helper to upload it!");
    EXPECT_TRUE(alerts().first().informativeText.startsWith(
        "You have selected to use Sketch Test for screenshot annotation. Just edit the image as usual with Sketch "
        "Test and use the share helper"))
        << alerts().first().informativeText.toStdString();
}

TEST_F(ScreenshotsPaneTest, downscaleSwitchStores)
{
    // The box starts unchecked, so the first click stores true and the second stores false, each
    // as an exact bool.
    for (bool on : {true, false}) {
        control<QCheckBox>("downscaleBtn")->click();
        EXPECT_EQ(Stored().secure("screenshot_downscale"), QVariant(on));
        reopen();
        EXPECT_EQ(control<QCheckBox>("downscaleBtn")->isChecked(), on);
    }
}

TEST_F(ScreenshotsPaneTest, watchSwitchStoresStartsTheWatchAndKeepsTheRemoveFlag)
{
    // With the watch off, browsing and removal are disabled and the missing-path mark is shown.
    EXPECT_FALSE(control("browseButton")->isEnabled());
    EXPECT_FALSE(control("removeScreenshot")->isEnabled());
    EXPECT_TRUE(control("pathMissing")->isVisible());
    EXPECT_EQ(control("pathMissing")->toolTip(),
              "The path has to be specified in order to upload screenshots automatically.");

    struct Step
    {
        const char *click;
        bool enabled;
        bool remove;
    };
    // Step three turns the watch off but leaves the remove flag stored as true; step four turns
    // the watch back on with that flag intact.
    const Step steps[] = {{"uploadScreenshots", true, false},
                          {"removeScreenshot", true, true},
                          {"uploadScreenshots", false, true},
                          {"uploadScreenshots", true, true}};
    int saves = 0;
    for (const Step &step : steps) {
        control<QCheckBox>(step.click)->click();
        ++saves;
        const Stored stored;
        EXPECT_EQ(stored.secure("legacyScreenshot_enabled"), QVariant(step.enabled)) << step.click;
        EXPECT_EQ(stored.secure("legacyScreenshot_remove").toBool(), step.remove) << step.click;
        EXPECT_EQ(control("browseButton")->isEnabled(), step.enabled);
        EXPECT_EQ(control("removeScreenshot")->isEnabled(), step.enabled);
        // Each click saves once and triggers exactly one menu bar update and one observer reload.
        EXPECT_EQ(menuBarUpdates, saves);
        EXPECT_EQ(followers.observerReloads, saves);
        EXPECT_TRUE(control("pathMissing")->isVisible()) << "no folder chosen yet";
    }
    reopen();
    EXPECT_TRUE(control<QCheckBox>("uploadScreenshots")->isChecked());
    EXPECT_TRUE(control<QCheckBox>("removeScreenshot")->isChecked());
}

TEST_F(ScreenshotsPaneTest, browsingDoesNothingWhileTheWatchIsOff)
{
    // Neither the directory button nor screenshotsFolder() opens a panel while the watch is off.
    control<QPushButton>("screenshotDirectory")->click();
    pane->screenshotsFolder();
    EXPECT_EQ(folderPanel(), nullptr);
}

TEST_F(ScreenshotsPaneTest, chosenFolderIsShownUntilItIsGone)
{
    const QString folder = QDir::homePath() + "/shots";
    ASSERT_TRUE(QDir().mkpath(folder));
    control<QCheckBox>("uploadScreenshots")->click();
    // Reset after the switch click, so only the folder choice is counted.
    followers.observerReloads = 0;
    chooseFolder(folder);
    EXPECT_EQ(QString::fromUtf8(Stored().secure("legacyScreenshot_directory").toByteArray()), folder);
    EXPECT_EQ(followers.observerReloads, 1) << "the watch follows the folder";
    // The first pass checks the pane that chose the folder, and the second checks a pane rebuilt
    // from the stored value.
    for (int loads = 0; loads < 2; ++loads) {
        EXPECT_EQ(control<QPushButton>("screenshotDirectory")->text(), folder);
        EXPECT_TRUE(control<QLabel>("screenshotDirectoryLabel")->text().endsWith(folder));
        EXPECT_EQ(control("browseButton")->toolTip(), folder);
        EXPECT_FALSE(control("pathMissing")->isVisible());
        reopen();
    }
    ASSERT_TRUE(QDir(folder).removeRecursively());
    // Reopening after the folder is gone drops the stored directory in both the decrypted and the
    // raw reads.
    reopen();
    EXPECT_FALSE(Stored().secure("legacyScreenshot_directory").isValid());
    EXPECT_FALSE(UserDefaults::standard().object("legacyScreenshot_directory").isValid());
    EXPECT_TRUE(control("pathMissing")->isVisible());
}

// The pane says the folder's new screenshots are uploaded only while the watch is on.
TEST_F(ScreenshotsPaneTest, theWatchedFolderIsNamedAsUploadedOnlyWhileTheWatchIsOn)
{
    const QString folder = QDir::homePath() + "/watched";
    ASSERT_TRUE(QDir().mkpath(folder));
    control<QCheckBox>("uploadScreenshots")->click();
    chooseFolder(folder);
    // isVisibleTo asks only about the label's place within the pane, not about whether the window
    // is mapped.
    const auto saysUploaded = [&] { return control<QLabel>("screenshotDirectoryLabel")->isVisibleTo(pane.get()); };
    EXPECT_TRUE(saysUploaded());
    control<QCheckBox>("uploadScreenshots")->click();
    EXPECT_FALSE(saysUploaded()) << "the watch is off";
    reopen();
    EXPECT_FALSE(saysUploaded()) << "the watch is off";
    EXPECT_EQ(control<QPushButton>("screenshotDirectory")->text(), folder) << "the folder stays chosen";
    control<QCheckBox>("uploadScreenshots")->click();
    EXPECT_TRUE(saysUploaded());
    EXPECT_EQ(control<QLabel>("screenshotDirectoryLabel")->text(), "Uploads new screenshots saved in " + folder);
}

// The delegate, not the pane, follows the program's activation.
TEST_F(ScreenshotsPaneTest, becomingActiveOrInactiveChecksTheWatch)
{
    int reloads = 0;
    // The step is replaced with a counter, so only the calls are counted.
    delegate.setStep(QVAppDelegate::Step::ReloadObserverStatus, [&reloads] { ++reloads; });
    for (Qt::ApplicationState state : {Qt::ApplicationActive, Qt::ApplicationInactive}) {
        reloads = 0;
        // Emitted directly, as Qt emits it when the program's activation changes.
        emit qGuiApp->applicationStateChanged(state);
        EXPECT_EQ(reloads, 1) << state;
    }
}

TEST_F(ScreenshotsPaneTest, shortcutRecordersEachRecordTheirOwnKey)
{
    // The Android and iOS recorders live in this mirroring pane, which is built outside the
    // window.
    QVSettings_AndroidScreenshotViewController mirroring;
    struct Case
    {
        QWidget *pane;
        const char *recorder;
        const char *key;
        const char *accessibleName;
    };
    const Case cases[] = {
        {pane.get(), "captureScreen", "captureScreenShortcut", "Capture Screen Shot shortcut"},
        {pane.get(), "captureSelection", "captureSelectionShortcut", "Capture Screen Shot selection shortcut"},
        {pane.get(), "captureAnnotate", "captureAnnotateShortcut", "Capture Screen Shot and annotate shortcut"},
        {&mirroring, "captureAndroid", "captureAndroidShortcut", "Android screenshot shortcut"},
        {&mirroring, "captureiOS", "captureiOSShortcut", "iOS screenshot shortcut"},
    };
    for (const Case &c : cases) {
        auto *recorder = c.pane->findChild<ShortcutRecorder *>(c.recorder);
        ASSERT_NE(recorder, nullptr) << c.recorder;
        EXPECT_EQ(recorder->settingsKey(), c.key);
        EXPECT_EQ(recorder->accessibleName(), c.accessibleName);
        EXPECT_TRUE(recorder->isEnabled());
        // No X11 here: the recorder names the command for the desktop's own shortcut settings.
        EXPECT_TRUE(recorder->toolTip().contains(QString("ferrywing --command ") + c.key)) << c.recorder;
    }
}

TEST_F(ScreenshotsPaneTest, thePanesInTheWindow)
{
    EXPECT_EQ(control("downscaleBtn")->accessibleName(), "Downscale retina screenshots");
    EXPECT_EQ(control("formatSwitch")->accessibleName(), "Change Screenshot Image Format");
    // Tags 3 and 6 are opened through their toolbar actions, and each one is saved as a screenshot
    // named after its title, such as "preferences-screenshots".
    for (const auto &[tag, title] : {std::pair{3, "Screenshots"}, {6, "Mirror"}}) {
        QAction *item = window->toolbar()->actions().at(tag);
        EXPECT_TRUE(item->isEnabled()) << title;
        item->trigger();
        EXPECT_EQ(window->windowTitle(), title);
        saveScreenshot(window.get(), QString("preferences-%1").arg(QString(title).toLower()));
    }
    EXPECT_FALSE(window->toolbar()->actions().at(5)->isEnabled()) << "sync is still to come";
}

}
