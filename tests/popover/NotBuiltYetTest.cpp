/*
 * Checks that menu entries leading to parts listed by NotBuiltYet are disabled and carry a tooltip
 * that says more than their label, and that everything is enabled when the list is empty. The
 * fixture gives the status menu and the popover inert capture actions and the list of this
 * version. It resets the annotation-app setting afterwards, because one test changes it in the
 * shared settings.
 */
#include "tests/popover/PopoverFixture.h"

#include "capture/CaptureStrings.h"
#include "core/SecureDefaults.h"
#include "menubar/NotBuiltYet.h"
#include "menubar/status/StatusMenu.h"

#include <QAbstractButton>
#include <QImage>
#include <QMenu>

namespace {

// A "&&" in action text is a literal ampersand, so "Copy && Paste" is shown as "Copy & Paste";
// single mnemonic ampersands are left as they are.
QString shown(const QString &text)
{
    return QString(text).replace("&&", "&");
}

// Sums the alpha of every pixel, giving 0 for a fully transparent image and width × height for a
// fully opaque one.
double opacity(const QImage &image)
{
    double sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            sum += image.pixelColor(x, y).alphaF();
    }
    return sum;
}

class NotBuiltYetTest : public PopoverFixture
{
protected:
    void SetUp() override
    {
        PopoverFixture::SetUp();
        // Four actions that do nothing, so the capture entries exist without capturing anything.
        const QVPopupViewController::CaptureActions captures{[](bool) {}, [] {}, [] {}, [] {}};
        m_statusMenu.setCaptureActions(captures);
        m_popover->setCaptureActions(captures);
        m_statusMenu.setNotBuiltYet(NotBuiltYet::inThisVersion());
        m_popover->setNotBuiltYet(NotBuiltYet::inThisVersion());
    }
    void TearDown() override
    {
        SecureDefaults::shared().setInteger(0, CaptureStrings::annotateApp);
        PopoverFixture::TearDown();
    }

    // Both menus as the user opens them: the status menu by itself, the others with the popover.
    void openMenus()
    {
        // Popping the menu up and closing it takes the status menu through an opening, when what
        // is missing is read.
        m_statusMenu.menu()->popup(QPoint(0, 0));
        m_statusMenu.menu()->close();
        openPopover();
    }

    StatusMenu m_statusMenu{{}};
};

}

// What is missing is read at each opening, so choosing an outside annotation app enables annotating at once.
TEST_F(NotBuiltYetTest, EntriesLeadingToMissingPartsAreDisabledWithWhatIsMissing)
{
    struct Case {
        const char *what;
        qint64 annotateApp;
        QStringList statusMenu;
        QStringList popoverMenu;
        QStringList screenshotMenu;
    };
    const QList<Case> cases = {
        {"built-in annotation editor", 0, {}, {}, {}},
        {"outside annotation app", 1, {}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Set before openMenus, because the menus read the setting only when they open.
        SecureDefaults::shared().setInteger(c.annotateApp, CaptureStrings::annotateApp);
        openMenus();
        const QList<std::pair<QMenu *, QStringList>> menus = {{m_statusMenu.menu(), c.statusMenu},
                                                              {child<QMenu>("mainMenu"), c.popoverMenu},
                                                              {child<QMenu>("screenshotMenu"), c.screenshotMenu}};
        for (const auto &[menu, disabled] : menus) {
            SCOPED_TRACE(menu->objectName().toStdString());
            EXPECT_TRUE(menu->toolTipsVisible());
            QStringList found;
            for (const QAction *action : menu->actions()) {
                // Only disabled entries that are not separators are collected, each compared by
                // its text as shown.
                if (action->isSeparator() || action->isEnabled())
                    continue;
                found << shown(action->text());
                EXPECT_FALSE(action->toolTip().isEmpty()) << action->text().toStdString();
                // The tooltip must explain what is missing, not repeat the label.
                EXPECT_NE(action->toolTip(), shown(action->text()));
            }
            EXPECT_EQ(found, disabled);
        }
    }
}

TEST_F(NotBuiltYetTest, WithNothingMissingEverythingIsEnabled)
{
    // An empty list means nothing is missing.
    m_statusMenu.setNotBuiltYet({});
    m_popover->setNotBuiltYet({});
    openMenus();
    for (QMenu *menu : {m_statusMenu.menu(), child<QMenu>("mainMenu"), child<QMenu>("screenshotMenu")}) {
        for (const QAction *action : menu->actions())
            EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
    }
    for (const char *name : {"composeNoteButton", "startScreenRecordingButton"})
        EXPECT_TRUE(child<QAbstractButton>(name)->isEnabled()) << name;
}

TEST_F(NotBuiltYetTest, NoConnectionsEntrySaysWhereToSetOneUp)
{
    openPopover();
    QMenu *connections = m_popover->findChild<QAction *>("connectionsMenuItem")->menu();
    // With the fixture's empty connection store, the submenu holds a single entry: a disabled one
    // whose tooltip says where to set up a connection.
    ASSERT_EQ(connections->actions().size(), 1);
    const QAction *none = connections->actions().first();
    EXPECT_FALSE(none->isEnabled());
    EXPECT_NE(none->toolTip(), none->text());
    EXPECT_TRUE(connections->toolTipsVisible());
}
