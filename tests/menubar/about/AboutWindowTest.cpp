/*
 * Tests the about window that the app delegate opens. A factory makes the delegate build a credits
 * window, and the test finds the visible one among the top-level widgets. A recorder registers
 * itself as the desktop handler for http, https and file addresses, so clicking a button adds its
 * address to a list and launches nothing. The tests check the version label against the build's
 * version, that a second opening shows the same window, the three addresses the buttons hand out,
 * and that an empty address or document path makes the actions do nothing.
 */
#include "core/app/QVAppDelegate.h"
#include "menubar/about/QVCreditsWindowController.h"
#include "platform/files/FileLocations.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Takes the addresses handed to the desktop instead of opening them.
class DesktopRecorder : public QObject
{
    Q_OBJECT
public:
    // Each openUrl for these three schemes goes to the "open" slot by name while this recorder is
    // registered.
    DesktopRecorder()
    {
        for (const char *scheme : {"http", "https", "file"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "open");
    }
    // Removes the handlers, so later openUrl calls for these schemes no longer reach this object.
    ~DesktopRecorder() override
    {
        for (const char *scheme : {"http", "https", "file"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }

    QList<QUrl> urls;

public slots:
    void open(const QUrl &url) { urls << url; }
};

// Hidden credits windows are skipped, so only one that is actually showing counts; null when none
// is.
QVCreditsWindowController *shownAboutWindow()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *about = qobject_cast<QVCreditsWindowController *>(window); about && about->isVisible())
            return about;
    }
    return nullptr;
}

class AboutWindowTest : public testing::Test
{
protected:
    // The factory must be registered before openAboutWindow so the delegate has a way to build the
    // window; the ASSERT ends the test before any use of a null m_window.
    void SetUp() override
    {
        m_delegate.setWindowFactory(QVAppDelegate::Window::About,
                                    [] { return std::make_unique<QVCreditsWindowController>(); });
        m_delegate.openAboutWindow();
        m_window = shownAboutWindow();
        ASSERT_TRUE(m_window) << "\"About Ferrywing\" showed no window";
    }

    // The button is looked up by object name, so a misspelt name hands a null widget to
    // mouseClick.
    void click(const char *button)
    {
        QTest::mouseClick(m_window->findChild<QPushButton *>(QLatin1String(button)), Qt::LeftButton);
    }

    QVAppDelegate m_delegate;
    DesktopRecorder m_desktop;
    QVCreditsWindowController *m_window = nullptr;
};

TEST_F(AboutWindowTest, ShowsTheProgramAndTheVersionOfTheBuild)
{
    // FW_PROJECT_VERSION is "major.minor.patch": the short version, then the build, a commit count or a date.
    const QStringList version = QStringLiteral(FW_PROJECT_VERSION).split('.');
    const QString text = m_window->findChild<QLabel *>("appVersion")->text();
    // With a version such as "3.2.417" the pattern is "^Version 3\.2 \(Build [1-9][0-9]*\)$": the
    // build part must be a positive whole number without a leading zero, and it is not compared
    // with the third field.
    EXPECT_TRUE(QRegularExpression(QString("^Version %1\\.%2 \\(Build [1-9][0-9]*\\)$").arg(version[0], version[1]))
                    .match(text)
                    .hasMatch())
        << text.toStdString();
    EXPECT_EQ(m_window->findChild<QLabel *>("appName")->text(), "Ferrywing for Linux");
    EXPECT_FALSE(m_window->appCopyright().isEmpty());
    // Opening again while the window is showing must leave that same window as the visible one.
    m_delegate.openAboutWindow();
    EXPECT_EQ(shownAboutWindow(), m_window) << "a second opening shows the same window";
}

TEST_F(AboutWindowTest, ButtonsHandTheirAddressesToTheDesktop)
{
    click("visitWebsiteButton");
    click("acknowledgementsButton");
    click("supportProfileButton");
    // The list keeps the order of the clicks, and the ASSERT stops the test before indexing a
    // shorter list.
    ASSERT_EQ(m_desktop.urls.size(), 3);
    EXPECT_EQ(m_desktop.urls[0], QUrl("https://ferrywing.quorvo.net"));
    // The acknowledgements address must be a local file that exists and can be read, and it is
    // checked by its content.
    ASSERT_TRUE(m_desktop.urls[1].isLocalFile());
    QFile acknowledgements(m_desktop.urls[1].toLocalFile());
    ASSERT_TRUE(acknowledgements.open(QIODevice::ReadOnly)) << "the acknowledgements document is not on disk";
    EXPECT_TRUE(acknowledgements.readAll().contains("libssh2"));
    EXPECT_EQ(m_desktop.urls[2], QUrl::fromLocalFile(FileLocations::logDirectory()));
}

TEST_F(AboutWindowTest, WithoutAnAddressOrDocumentTheButtonsDoNothing)
{
    // The acknowledgements button hides once it has no document, so both actions are called
    // directly rather than clicked.
    m_window->setAppWebsiteURL({});
    m_window->setAcknowledgementsPath({});
    EXPECT_TRUE(m_window->findChild<QPushButton *>("acknowledgementsButton")->isHidden());
    m_window->visitWebsite();
    m_window->showAcknowledgements();
    EXPECT_TRUE(m_desktop.urls.isEmpty());
}

}

#include "AboutWindowTest.moc"
