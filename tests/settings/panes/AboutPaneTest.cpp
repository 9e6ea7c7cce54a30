// The about pane of the preferences: version and build, the credits of every program in the system font, and where
// its buttons lead.
#include "core/CoreStrings.h"
#include "settings/panes/QVSettings_AboutViewController.h"
#include "tests/settings/UrlCatcher.h"

#include <QFontDatabase>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>
#include <gtest/gtest.h>

namespace {

// The source's commit count, as git tells it; empty where the source is no git checkout.
QString commitCount()
{
    QProcess git;
    git.setWorkingDirectory(qEnvironmentVariable("FERRYWING_SOURCE_DIR"));
    git.start(QStringLiteral("git"), {QStringLiteral("rev-list"), QStringLiteral("--count"), QStringLiteral("HEAD")});
    if (!git.waitForFinished() || git.exitCode() != 0)
        return {};
    return QString::fromLatin1(git.readAllStandardOutput()).trimmed();
}

}

TEST(AboutPaneTest, ShowsTheVersionWithTheBuildTheSourceWasMadeFrom)
{
    QVSettings_AboutViewController pane;
    const QString count = commitCount();
    if (count.isEmpty())
        EXPECT_TRUE(QRegularExpression("^Version 4\\.0 \\(20[0-9]{6}\\)$").match(pane.version()->text()).hasMatch())
            << pane.version()->text().toStdString();
    else
        EXPECT_EQ(pane.version()->text(), QStringLiteral("Version 4.0 (%1)").arg(count));
}

TEST(AboutPaneTest, CreditsNameTheLibrariesOfEveryProgramInTheSystemFont)
{
    QVSettings_AboutViewController pane;
    const QString text = pane.credits()->toPlainText();
    for (const char *library : {"Qt 6", "libssh2", "libcurl", "OpenSSL", "SQLite", "libmicrohttpd", "Qt WebEngine",
                                "QScintilla", "Poppler"})
        EXPECT_TRUE(text.contains(QLatin1String(library))) << library;
    EXPECT_FALSE(text.contains("font-family")) << "the style is no text";
    const QString family = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    EXPECT_TRUE(pane.credits()->toHtml().contains(family)) << family.toStdString();
}

// The whole credits fit the pane: a scroll bar whose handle is most of its length reads the wrong way round, its
// short groove looking like the handle.
TEST(AboutPaneTest, TheWholeCreditsShowWithoutScrolling)
{
    QVSettings_AboutViewController pane;
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    EXPECT_EQ(pane.credits()->verticalScrollBar()->maximum(), 0)
        << "the credits are " << pane.credits()->verticalScrollBar()->maximum() << " pixels taller than their view";
}

// "Support" and the web-site button open the same page.
TEST(AboutPaneTest, ButtonsOpenTheSiteForSupportTooAndWhereToRateIt)
{
    UrlCatcher browser(QStringLiteral("https"));
    QVSettings_AboutViewController pane;
    for (const char *button : {"goToWebsite", "support", "rate"})
        QTest::mouseClick(pane.findChild<QPushButton *>(QLatin1String(button)), Qt::LeftButton);
    EXPECT_EQ(browser.urls, QList<QUrl>(3, QUrl(CoreStrings::productWebSite)));
}
