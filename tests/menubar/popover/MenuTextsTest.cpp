/*
 * Checks that each menu entry shows its text exactly as written, for the status menu and for the
 * popover's main, screenshot and connections menus. shownTexts renders each visible entry as the
 * menu would draw it. A text with a single "&" before a character would become a keyboard mnemonic
 * and lose the "&", so such texts are flagged instead of matched. A connection named with an
 * ampersand checks that user-supplied names get the same treatment.
 */
#include "tests/menubar/popover/PopoverFixture.h"

#include "core/CoreStrings.h"
#include "menubar/status/StatusMenu.h"
#include "tests/support/QtPrinters.h"

#include <QKeySequence>
#include <QMenu>

namespace {

// The texts as the menus show them, in order; a text with a mnemonic mark shows differently and is flagged.
QStringList shownTexts(const QMenu &menu)
{
    // Separators and hidden entries are skipped, so only what the user sees is compared.
    QStringList texts;
    for (const QAction *action : menu.actions()) {
        if (action->isSeparator() || !action->isVisible())
            continue;
        const QString text = action->text();
        // QKeySequence::mnemonic finds nothing in "&&", so an escaped ampersand passes and is
        // turned back into one "&" for the comparison.
        texts << (QKeySequence::mnemonic(text).isEmpty() ? QString(text).replace("&&", "&")
                                                         : "mnemonic in \"" + text + "\"");
    }
    return texts;
}

class MenuTextsTest : public PopoverFixture
{
protected:
    QMenu *popoverMenu(const char *name) const { return child<QMenu>(name); }
    // The connections menu is the submenu of the action named connectionsMenuItem.
    QMenu *connectionsMenu() const { return m_popover->findChild<QAction *>("connectionsMenuItem")->menu(); }
};


TEST_F(MenuTextsTest, EveryEntryShowsItsTextAsWritten)
{
    StatusMenu statusMenu({});
    // Both menus get the same no-op capture actions before their texts are read.
    const QVPopupViewController::CaptureActions captures{[](bool) {}, [] {}};
    statusMenu.setCaptureActions(captures);
    m_popover->setCaptureActions(captures);
    // The name "R&D uploads" would turn "D" into a mnemonic unless the menu escapes it.
    saveConnections({{{CoreStrings::key, "A"}, {CoreStrings::name, "R&D uploads"}}});
    openPopover();

    struct Case {
        const char *menu;
        QMenu *shown;
        QStringList texts;
    };
    const QList<Case> cases = {
        {"status menu", statusMenu.menu(),
         {"Upload From Clipboard", "Capture & Upload Screen", "Capture & Upload Selection", "Capture & Annotate",
          "Capture Screen Recording", "Preferences...", "About Ferrywing", "Quit Ferrywing"}},
        {"popover menu", popoverMenu("mainMenu"),
         {"Upload From Clipboard", "Capture Screen Recording", "Compose Note...", "Capture & Annotate",
          "Active Connection", "Upload History...", "Preferences...", "About Ferrywing", "Help", "Quit Ferrywing"}},
        {"screenshot menu", popoverMenu("screenshotMenu"),
         {"Capture & Upload Screen", "Capture & Upload Selection", "Capture & Annotate"}},
        {"connections menu", connectionsMenu(), {"R&D uploads"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.menu);
        // The menus are looked up before any checks run, and a missing one stops the case here.
        ASSERT_NE(c.shown, nullptr);
        EXPECT_EQ(shownTexts(*c.shown), c.texts);
    }
}

}  // namespace
