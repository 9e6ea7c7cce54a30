/*
 * Checks the landing-page pane: the switch and the design choice store their settings, and the
 * custom design is stored as true. The preview fills placeholders with a sample screenshot, and
 * the editor's save or cancel decides what ends up in the template file. A documents copy is made
 * and shown in the file manager, and scripts in the preview cannot read private files. The editor
 * and preview are pages opened by the separate web windows program through WebWindowsClient, and
 * the tests wait for its previewLoaded and pageHtml signals. LandingPageOnXvfb drives that
 * program's real windows with xdotool.
 */
#include "tests/settings/PrefsFixture.h"
#include "tests/support/BuildTree.h"

#include "connectors/landingpage/QVLandingPageService.h"
#include "core/CoreStrings.h"
#include "core/SecureDefaults.h"
#include "platform/base/Clock.h"
#include "platform/files/FileLocations.h"
#include "platform/base/NotificationCenter.h"
#include "platform/plist/UserDefaults.h"
#include "platform/process/WebWindowsClient.h"
#include "settings/panes/QVSettings_LandingPageViewController.h"
#include "upload/UploadSettings.h"
#include "tests/settings/panes/FakeFileManager.h"
#include "tests/support/TestPeers.h"
#include "tests/support/WebEngineSandbox.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QLocale>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <cstdio>

namespace {

using Pane = QVSettings_LandingPageViewController;

struct LandingPageSettings
{
    bool landingPage = false;
    bool landingPageDefaultDesign = false;  // YES: the custom design

    // As another reader finds them in the file.
    static LandingPageSettings read()
    {
        UserDefaults defaults(UserDefaults::standard().filePath());
        SecureDefaults settings(defaults);
        settings.setSecret(SecureDefaults::defaultSecret());
        return {settings.value(Setting<bool>{.key = "landingPage"}),
                settings.value(Setting<bool>{.key = "landingPageDefaultDesign"})};
    }
    void write() const
    {
        SecureDefaults::shared().setValue(UploadSettings::landingPage, landingPage);
        SecureDefaults::shared().setValue(UploadSettings::landingPageDefaultDesign, landingPageDefaultDesign);
        UserDefaults::standard().synchronize();
    }
    bool operator==(const LandingPageSettings &) const = default;
};

void PrintTo(const LandingPageSettings &s, std::ostream *os)
{
    *os << "{landingPage " << s.landingPage << ", landingPageDefaultDesign " << s.landingPageDefaultDesign << '}';
}

QString readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void writeFile(const QString &path, const QString &text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

class LandingPagePaneTest : public PrefsFixture
{
protected:
    // WebEngine is allowed to run as root, and the web windows program is set before the fixture
    // starts. Each test then starts with no template file, the page switch off and the pane
    // freshly shown.
    void SetUp() override
    {
        allowWebEngineAsRoot();
        WebWindowsClient::setProgram(BuildTree::webWindowsProgram());
        PrefsFixture::SetUp();
        QFile::remove(QVLandingPageService::path());
        LandingPageSettings{}.write();
        window->showLandingPageSettings();
        showAgain();
    }

    // Pane number 4 of the window is the landing-page pane.
    Pane &pane() const { return *qobject_cast<Pane *>(window->pane(4)); }
    bool enabled(const char *name) const { return find(name)->isEnabled(); }
    // The options group carries an opacity effect, so its opacity says whether the design options
    // are shown.
    double optionsOpacity() const
    {
        return static_cast<QGraphicsOpacityEffect *>(find("landingPageAdditionalOptions")->graphicsEffect())->opacity();
    }
    // Hiding and showing again makes the pane read the stored settings once more.
    void showAgain() const
    {
        pane().hide();
        pane().show();
    }
    // Asks the web windows program for a window's HTML and waits up to 20 s. It returns the second
    // argument of the last answer, or an empty string when none came.
    QString pageHtml(const QString &id)
    {
        QSignalSpy answers(&pane().webWindows(), &WebWindowsClient::pageHtml);
        pane().webWindows().requestPageHtml(id);
        EXPECT_TRUE(answers.wait(20000));
        return answers.isEmpty() ? QString() : answers.last().at(1).toString();
    }
};


TEST_F(LandingPagePaneTest, theDesignChoiceStoresTheSettingTheOtherWayRound)
{
    struct Case
    {
        const char *cell;
        bool stored;  // "landingPageDefaultDesign"
        bool editable;
    };
    // The order custom, default, custom checks both directions. Custom stores true and enables the
    // edit button; default stores false and disables it.
    const Case cases[] = {{"customDesign", true, true}, {"defaultDesign", false, false}, {"customDesign", true, true}};
    // The page switch is on, so the design controls are usable.
    LandingPageSettings{true, false}.write();
    showAgain();
    for (const Case &c : cases) {
        find<QRadioButton>(c.cell)->click();
        EXPECT_EQ(LandingPageSettings::read(), (LandingPageSettings{true, c.stored})) << c.cell;
        EXPECT_EQ(enabled("editBtn"), c.editable) << c.cell;
    }
}

TEST_F(LandingPagePaneTest, theSwitchStoresItsStateAndShowsTheDesignOptions)
{
    struct Case
    {
        bool on;
        double opacity;
    };
    // Each click toggles the switch from the stored off state: on, off, on. The design options
    // fade, so their opacity is polled for up to 3 s.
    const Case cases[] = {{true, 1.0}, {false, 0.0}, {true, 1.0}};
    for (const Case &c : cases) {
        find<QCheckBox>("landingPageSwitch")->click();
        EXPECT_EQ(LandingPageSettings::read(), (LandingPageSettings{c.on, false})) << c.on;
        for (const char *control : {"defaultDesign", "customDesign", "previewBtn", "editBtn"})
            EXPECT_EQ(enabled(control), c.on) << control;
        EXPECT_TRUE(QTest::qWaitFor([&] { return optionsOpacity() == c.opacity; }, 3000)) << c.on;
    }
    // Switched on with the default design the edit button stays usable until the pane is shown again.
    showAgain();
    EXPECT_FALSE(enabled("editBtn"));
}

TEST_F(LandingPagePaneTest, thePaneShowsTheStoredSettings)
{
    struct Case
    {
        LandingPageSettings stored;
        const char *checkedDesign;
    };
    // The edit button is only enabled when the page is on and the custom design is stored.
    const Case cases[] = {
        {{false, false}, "defaultDesign"},
        {{false, true}, "customDesign"},
        {{true, false}, "defaultDesign"},
        {{true, true}, "customDesign"},
    };
    for (const Case &c : cases) {
        c.stored.write();
        showAgain();
        const bool on = c.stored.landingPage;
        EXPECT_EQ(find<QCheckBox>("landingPageSwitch")->isChecked(), on);
        EXPECT_TRUE(find<QRadioButton>(c.checkedDesign)->isChecked()) << c.checkedDesign;
        EXPECT_EQ(enabled("customDesign"), on);
        EXPECT_EQ(enabled("previewBtn"), on);
        EXPECT_EQ(enabled("editBtn"), on && c.stored.landingPageDefaultDesign);
        EXPECT_EQ(optionsOpacity(), on ? 1.0 : 0.0);
    }
}

TEST_F(LandingPagePaneTest, thePreviewFillsThePlaceholdersWithASampleScreenshot)
{
    // At 1700000000250 ms, __UNIXSHAREDATE__ becomes "1700000000.250000", which is seconds with
    // six decimals.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1700000000250);
    Clock::setNowForTesting([now] { return now; });
    const QString image = Pane::preparePreviewHTML("__PREVIEW__").section('"', 3, 3).mid(QString("file://").size());
    struct Case
    {
        const char *what;
        QString templateText;
        QString expected;
    };
    // The file name is replaced every time it appears. Size, type and both dates come from the
    // sample. __PATH__, __PREVIEWURL__ and __LANDINGPAGEURL__ are left in place.
    const Case cases[] = {
        {"name twice", "<title>__FILENAME__</title><h1>__FILENAME__</h1>",
         "<title>Screenshot.png</title><h1>Screenshot.png</h1>"},
        {"size and type", "__FILESIZE__ / __FILETYPE__", "175 KB / public.png"},
        {"dates", "__UNIXSHAREDATE__ __SHAREDATE__",
         "1700000000.250000 " + QLocale().toString(now, QLocale::LongFormat)},
        {"preview", "__PREVIEW__",
         "<div class=\"imagePreview\"><img src=\"file://" + image +
             "\" alt=\"Preview\" class=\"img-thumbnail\" /></div>"},
        {"left for the upload", "__PATH__ __PREVIEWURL__ __LANDINGPAGEURL__",
         "__PATH__ __PREVIEWURL__ __LANDINGPAGEURL__"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Pane::preparePreviewHTML(c.templateText), c.expected) << c.what;
    EXPECT_FALSE(QImage(image).isNull()) << image.toStdString();
}

TEST_F(LandingPagePaneTest, saveAndCloseStoresTheTemplateCancelKeepsTheOldOne)
{
    struct Case
    {
        const char *how;
        bool saved;
    };
    const Case cases[] = {{"save & close", true}, {"cancel", false}};
    for (const Case &c : cases) {
        writeFile(QVLandingPageService::path(), "<p>before</p>");
        WebWindowsClient &client = pane().webWindows();
        // The signals are emitted directly, as if the editor window had sent them: saved carries
        // the new text, and closed carries nothing.
        if (c.saved)
            emit client.saved(Pane::editPanel, "<p>edited \u00e9</p>");
        else
            emit client.closed(Pane::editPanel);
        // The é checks that the saved text reaches the file as UTF-8.
        EXPECT_EQ(readFile(QVLandingPageService::path()), c.saved ? "<p>edited \u00e9</p>" : "<p>before</p>") << c.how;
    }
}

TEST_F(LandingPagePaneTest, theDocumentsCopyIsMadeOnceAndShownInTheFileManager)
{
    FakeFileManager fileManager;
    // Skipped unless the fake can take the file manager's name on the session bus.
    SKIP_WITHOUT_PEER(fileManager.registerOnSessionBus(), "the session bus (DBUS_SESSION_BUS_ADDRESS)");
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString copy = QDir(documents).filePath("Ferrywing-LandingPage.html");
    struct Case
    {
        const char *what;
        QString before;  // empty: no file yet
        QString after;
    };
    // A missing copy becomes the blank template. A copy the user already has is left exactly as it
    // is.
    const Case cases[] = {
        {"missing", {}, readFile(QVLandingPageService::blankTemplatePath())},
        {"the user's own", "<p>mine</p>", "<p>mine</p>"},
    };
    for (const Case &c : cases) {
        // The documents folder is removed on every round, so "missing" really has no file.
        QDir(documents).removeRecursively();
        if (!c.before.isEmpty()) {
            QDir().mkpath(documents);
            writeFile(copy, c.before);
        }
        fileManager.shown.clear();
        click("editHTMLfile");
        EXPECT_EQ(readFile(copy), c.after) << c.what;
        EXPECT_TRUE(QFileInfo(copy).isWritable()) << c.what;
        // The request reaches the fake over D-Bus, so it may come in after the click returns.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !fileManager.shown.isEmpty(); }, 5000)) << c.what;
        EXPECT_EQ(fileManager.shown, QStringList{QUrl::fromLocalFile(copy).toString()}) << c.what;
    }
}

// The editor, opened by a notification, shows the template unfilled, while the preview shows it
// filled in. Switching to another pane closes only the preview.
TEST_F(LandingPagePaneTest, theEditorStartsFromTheBlankTemplateAndThePreviewCloses)
{
    LandingPageSettings{true, true}.write();
    showAgain();
    WebWindowsClient &client = pane().webWindows();
    QSignalSpy loads(&client, &WebWindowsClient::previewLoaded);
    QSignalSpy closes(&client, &WebWindowsClient::closed);

    // As the application delegate asks for it after an import.
    NotificationCenter::defaultCenter().post(CoreStrings::showLandingPageEditor);
    ASSERT_TRUE(QTest::qWaitFor([&] { return loads.count() == 1; }, 30000));
    // Unfilled, as the text stands.
    const QString editorPage = pageHtml(Pane::editPanel);
    // Still holds __FILENAME__ and not the sample's name, so the editor shows the template as
    // written.
    EXPECT_TRUE(editorPage.contains("__FILENAME__") && !editorPage.contains("Screenshot.png"));

    click("previewBtn");
    ASSERT_TRUE(QTest::qWaitFor([&] { return loads.count() == 2; }, 30000));
    EXPECT_EQ(loads.last().at(0).toString(), Pane::previewPopover);
    const QString preview = pageHtml(Pane::previewPopover);
    EXPECT_TRUE(preview.contains("Screenshot.png") && !preview.contains("__FILENAME__"));
    window->switchViewControllerWithTag(0);
    // Exactly one window closed, and it was the preview; the editor is still open.
    ASSERT_EQ(closes.count(), 1);
    EXPECT_EQ(closes.last().at(0).toString(), Pane::previewPopover);
    EXPECT_TRUE(client.isOpen(Pane::editPanel));
}

// The template file holds a custom design. Only the custom choice shows it, but either way every
// placeholder is filled.
TEST_F(LandingPagePaneTest, thePreviewShowsTheChosenDesignFilledIn)
{
    writeFile(QVLandingPageService::path(), "<p>mine: __FILENAME__</p>");
    struct Case
    {
        const char *design;
        bool custom;
    };
    const Case cases[] = {{"customDesign", true}, {"defaultDesign", false}, {"customDesign", true}};
    LandingPageSettings{true, false}.write();
    showAgain();
    WebWindowsClient &client = pane().webWindows();
    QSignalSpy loads(&client, &WebWindowsClient::previewLoaded);
    for (const Case &c : cases) {
        find<QRadioButton>(c.design)->click();
        const int before = loads.count();
        click("previewBtn");
        ASSERT_TRUE(QTest::qWaitFor([&] { return loads.count() == before + 1; }, 30000)) << c.design;
        const QString page = pageHtml(Pane::previewPopover);
        EXPECT_EQ(page.contains("<p>mine: Screenshot.png</p>"), c.custom) << c.design;
        EXPECT_TRUE(page.contains("Screenshot.png") && !page.contains("__FILENAME__")) << c.design;
    }
}

// A design's scripts run in the preview: they see the sample image, never the files waiting in the program's private
// temporary folder.
TEST_F(LandingPagePaneTest, thePreviewsScriptsCannotReadTheFilesWaitingForUpload)
{
    // A file in the program's private temporary folder with known words that must never reach the
    // page.
    const QString waiting = FileLocations::temporaryDirectory() + "waiting-upload.txt";
    writeFile(waiting, "private words");
    // Each address read by a script of the design, relative to the page's base or whole.
    const QStringList addresses = {"waiting-upload.txt", "../waiting-upload.txt", QUrl::fromLocalFile(waiting).toString()};
    // read() makes a synchronous request and returns 'refused' when it throws or the answer is
    // empty.
    QString design = "<p>__FILENAME__</p><script>function read(address) { var r = new XMLHttpRequest();"
                     "try { r.open('GET', address, false); r.send(); return r.responseText || 'refused'; }"
                     "catch (e) { return 'refused'; } }</script>";
    // For i = 0 this adds a paragraph read0 holding "read 0: " followed by the result of reading
    // "waiting-upload.txt".
    for (int i = 0; i < addresses.size(); ++i)
        design += QString("<p id=\"read%1\"></p><script>document.getElementById('read%1').textContent = "
                          "'read %1: ' + read('%2');</script>").arg(i).arg(addresses[i]);
    writeFile(QVLandingPageService::path(), design);
    LandingPageSettings{true, true}.write();
    showAgain();
    QSignalSpy loads(&pane().webWindows(), &WebWindowsClient::previewLoaded);
    click("previewBtn");
    ASSERT_TRUE(QTest::qWaitFor([&] { return loads.count() == 1; }, 30000));
    const QString page = pageHtml(Pane::previewPopover);
    ASSERT_TRUE(page.contains("Screenshot.png")) << page.toStdString();
    for (int i = 0; i < addresses.size(); ++i)
        EXPECT_TRUE(page.contains(QString("read %1: refused").arg(i))) << addresses[i].toStdString() << "\n"
                                                                       << page.toStdString();
    EXPECT_FALSE(page.contains("private words"));
    QFile::remove(waiting);
}

// The pane with the editor and preview windows of the real program on the X server of Xvfb, typed into with xdotool.
class LandingPageOnXvfb : public LandingPagePaneTest
{
protected:
    void SetUp() override
    {
        // Only runs when the environment asks for it.
        if (qEnvironmentVariable("FW_PREFS_LANDING_XVFB") != "1")
            GTEST_SKIP() << "runs as prefs_landing_page under Xvfb";
        LandingPagePaneTest::SetUp();
        // The window is shown, so the web windows program's windows are real and visible.
        window->showWindow();
    }

    // Waits up to 30 s and expects exit code 0. It returns only the first line of the output,
    // trimmed, which for xdotool search is a window id.
    static QString run(const QString &program, const QStringList &arguments)
    {
        QProcess process;
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForFinished(30000)) << program.toStdString();
        EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << ' ' << arguments.join(' ').toStdString();
        return QString::fromLocal8Bit(process.readAllStandardOutput()).section('\n', 0, 0).trimmed();
    }
    static QString windowNamed(const QString &title)
    {
        // The anchored title must match the whole name, and --sync waits until such a window
        // shows.
        return run("xdotool", {"search", "--sync", "--onlyvisible", "--name", "^" + title + "$"});
    }
    static void screenshot(const QString &windowId, const QString &name)
    {
        const QString path = BuildTree::testOutput() + "/" + name + ".png";
        // ImageMagick's import captures the window into the test output folder, and the path is
        // printed for whoever reads the log.
        run("import", {"-window", windowId, path});
        std::printf("screenshot: %s\n", qPrintable(path));
    }
};

TEST_F(LandingPageOnXvfb, typingThreeCharactersLoadsThePreviewOnce)
{
    writeFile(QVLandingPageService::path(), "<h1>__FILENAME__</h1>\n__PREVIEW__\n<p>__FILESIZE__</p>\n");
    LandingPageSettings{true, true}.write();
    showAgain();
    saveScreenshot(&pane(), "landing-page-pane");
    WebWindowsClient &client = pane().webWindows();
    QSignalSpy loads(&client, &WebWindowsClient::previewLoaded);
    QSignalSpy edits(&client, &WebWindowsClient::edited);
    // Opening the editor loads the page once, which is load 1.
    click("editBtn");
    ASSERT_TRUE(QTest::qWaitFor([&] { return loads.count() == 1; }, 60000));

    // A busy machine can hand the editor's keys over far apart; each pause longer than the preview's delay may
    // load it once more.
    QElapsedTimer clock;
    clock.start();
    QList<qint64> editTimes;
    // Records when each edit arrives, measured from the start of typing.
    QObject::connect(&client, &WebWindowsClient::edited, &client, [&] { editTimes << clock.elapsed(); });
    const QString editor = windowNamed("Custom landing page");
    run("xdotool", {"windowfocus", "--sync", editor});
    // Typed while the pane takes each edit as it comes.
    QProcess typing;
    // Started without waiting, so the test's event loop keeps taking edits while the keys are
    // being typed 20 ms apart.
    typing.start("xdotool", {"type", "--delay", "20", "abc"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return edits.count() == 3; }, 10000)) << edits.count();
    typing.waitForFinished();
    QString page;
    // Waits for a later load of the editor page that contains the typed "abc".
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return loads.count() >= 2 && (page = pageHtml(Pane::editPanel)).contains("abc"); }, 30000));
    int pauses = 0;
    QStringList times;
    for (qsizetype i = 0; i < editTimes.size(); ++i) {
        // Counts each gap of at least previewDelayMs. If the delay were 300 ms, edits at 0, 25 and
        // 400 ms would give one pause.
        pauses += i > 0 && editTimes[i] - editTimes[i - 1] >= Pane::previewDelayMs;
        times << QString::number(editTimes[i]);
    }
    // The loads after the first may be one for the typing plus one for each long pause.
    EXPECT_LE(loads.count() - 1, 1 + pauses) << "edits at " << times.join(", ").toStdString() << " ms";
    EXPECT_TRUE(page.contains("<h1>Screenshot.png</h1>")) << page.toStdString();
    screenshot(editor, "landing-page-editor");

    // Only loads after the click are searched, for one of the preview window.
    const qsizetype loadsBefore = loads.count();
    click("previewBtn");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return std::any_of(loads.cbegin() + loadsBefore, loads.cend(), [](const QList<QVariant> &load) {
                return load.at(0).toString() == Pane::previewPopover;
            });
        },
        60000));
    const QString preview = pageHtml(Pane::previewPopover);
    EXPECT_TRUE(preview.contains("class=\"img-thumbnail\"")) << preview.toStdString();
    screenshot(windowNamed("Landing page preview"), "landing-page-preview");
}

}  // namespace
