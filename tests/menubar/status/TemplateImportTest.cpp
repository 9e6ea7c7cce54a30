/*
 * Runs the import of a landing-page template through the whole application under Xvfb. The first
 * test starts a 1280×800 virtual display and runs this binary again inside it for the
 * TemplateImport tests. The second test runs only inside that display and is skipped anywhere
 * else. Inside, it writes a template file, launches the tray application, hands it a command line
 * naming the file and answers the confirmation alert. It then checks the stored custom page, the
 * settings window and the page the editor holds.
 */
#include "app/CommandLine.h"
#include "app/TransportSetUp.h"
#include "app/TrayApplication.h"
#include "connectors/landingpage/QVLandingPageService.h"
#include "platform/desktop/Alert.h"
#include "platform/process/WebWindowsClient.h"
#include "settings/QVSettingsViewController.h"
#include "settings/panes/QVSettings_LandingPageViewController.h"
#include "tests/support/BuildTree.h"
#include "tests/support/VirtualDisplay.h"
#include "tests/support/WebEngineSandbox.h"

#include <QApplication>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

// A landing-page template opened with the running program, as the program wires it: stored as the custom template,
// with the landing-page pane and its editor opened on it.
namespace {

// Shared by both tests: the outer run passes it down, and isInside uses it to tell the inner run
// apart.
constexpr const char *marker = "FERRYWING_IMPORT_XVFB";

QVSettingsViewController *settingsWindow()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *settings = qobject_cast<QVSettingsViewController *>(window))
            return settings;
    }
    return nullptr;
}

}

TEST(TemplateImportTest, InsideXvfb)
{
    if (VirtualDisplay::isInside(marker))
        GTEST_SKIP() << "already inside Xvfb";
    if (QStandardPaths::findExecutable("Xvfb").isEmpty())
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh --test)";
    VirtualDisplay display;
    ASSERT_TRUE(display.start(QSize(1280, 800)));
    // The filter matches the suite TemplateImport, not TemplateImportTest, so the inner run does
    // not start this test again.
    EXPECT_TRUE(display.runsTestsInside("TemplateImport.*", marker, 1, 180000));
}

TEST(TemplateImport, anOpenedTemplateBecomesTheCustomPageAndOpensItsEditor)
{
    if (!VirtualDisplay::isInside(marker))
        GTEST_SKIP() << "runs inside the Xvfb of TemplateImportTest.InsideXvfb";
    allowWebEngineAsRoot();
    WebWindowsClient::setProgram(BuildTree::webWindowsProgram());
    QStringList alerts;
    // Records each alert's text and always answers with the first button.
    Alert::setPresenter([&alerts](const AlertRequest &request) {
        alerts << request.message;
        return 0;  // "Import"
    });
    QTemporaryDir folder;
    const QString opened = folder.filePath("corporate.ferrywinglandingpage");
    // A non-ASCII letter and a placeholder, to check that the text arrives byte for byte and
    // unsubstituted.
    const QString text = QString::fromUtf8("<h1>Imported \u00e9 __FILENAME__</h1>");
    QFile file(opened);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
    file.close();
    // Removes any stored custom page, so the wait below cannot pass on one left from before.
    QFile::remove(QVLandingPageService::path());

    registerConnectors();
    TrayApplication tray;
    tray.launch();
    tray.handle(CommandLine({QStringLiteral("ferrywing"), opened}).message());
    // Answered once the hand-over has been handled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QVLandingPageService::customLandingPage() == text; }, 20000));

    EXPECT_TRUE(alerts.contains("You are about to import a new landing page template. Do you want to override your "
                                "current custom landing page with this new template?"))
        << alerts.join('\n').toStdString();
    QVSettingsViewController *settings = settingsWindow();
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->isVisible());
    EXPECT_EQ(settings->windowTitle(), "Landing page");
    // The pane at index 4 must be the landing-page pane.
    auto *pane = qobject_cast<QVSettings_LandingPageViewController *>(settings->pane(4));
    ASSERT_NE(pane, nullptr);
    WebWindowsClient &editor = pane->webWindows();
    QSignalSpy loads(&editor, &WebWindowsClient::previewLoaded);
    // The preview must have loaded once before the page's HTML is asked for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return loads.count() == 1; }, 60000));
    QSignalSpy pages(&editor, &WebWindowsClient::pageHtml);
    editor.requestPageHtml(QVSettings_LandingPageViewController::editPanel);
    ASSERT_TRUE(pages.wait(20000));
    // The second argument of the signal carries the HTML.
    EXPECT_TRUE(pages.first().at(1).toString().contains("Imported \u00e9 __FILENAME__"));
    // Clears the presenter, whose lambda refers to the local list.
    Alert::setPresenter({});
}
