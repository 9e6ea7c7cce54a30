/*
 * Tests the popover status item built directly in the fixture. It has a label as popover content,
 * black and blue icons as its idle and alternate images, a drop routine feeding a recording
 * starter, and a menu. Without a tray, the icon is shown in a status window, the item's image
 * view, which takes drops. Icons are compared by cache key, so shows() holds only for the very
 * icon object. Popover clicks are driven by posting the toggle notification and reading which
 * notifications the item posts in answer.
 */
#include "menubar/MenubarStrings.h"
#include "menubar/status/DropRoutine.h"
#include "menubar/status/QVDragDropView.h"
#include "menubar/status/QVMenuBarPopoverItem.h"
#include "tests/menubar/status/TrayFixture.h"

#include <QLabel>
#include <QMenu>
#include <QPixmap>

namespace {

// Solid 22-pixel icons; each call makes a new icon with its own cache key.
QIcon colouredIcon(Qt::GlobalColor colour)
{
    QPixmap pixmap(22, 22);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

class StatusItemHostTest : public TrayFixture
{
protected:
    void post(const QString &name)
    {
        NotificationCenter::defaultCenter().post(name);
        flushMainThread();
    }

    bool shows(const QIcon &icon) const { return m_item.getImageView()->shownImage().cacheKey() == icon.cacheKey(); }

    RecordingStarter m_starter;
    DropRoutine m_drops{m_starter, std::bind_front(&QVAppDelegate::showConnectionChooser, &delegate())};
    QMenu m_menu;
    QLabel m_content{"popover"};
    const QIcon m_idle = colouredIcon(Qt::black);
    const QIcon m_alternate = colouredIcon(Qt::blue);
    // Declared last, since it takes the content, both icons, the drops and the menu declared
    // above.
    QVMenuBarPopoverItem m_item{&m_content, m_idle, m_alternate, m_drops, &m_menu};
};


TEST_F(StatusItemHostTest, WithoutATrayTheIconLivesInAStatusWindowThatTakesDrops)
{
    EXPECT_EQ(m_item.statusItem(), nullptr);
    QVDragDropView *view = m_item.getImageView();
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(view->isWindow());
    EXPECT_TRUE(view->acceptDrops());
    EXPECT_TRUE(shows(m_idle));
}

TEST_F(StatusItemHostTest, ClicksToggleThePopoverAndClosingRestoresTheIconOfTheState)
{
    struct Case {
        const char *what;
        QString post;  // empty: the item's own showPopover()
        bool uploading;
        bool open;
        QStringList posted;
    };
    // The cases run in order on one item, each starting from the popover state the last one left.
    const QList<Case> cases = {
        {"click opens", MenubarStrings::togglePopover, false, true, {"popoverWillBeShown"}},
        {"opening again only announces", {}, false, true, {"popoverWillBeShown"}},
        {"click closes", MenubarStrings::togglePopover, false, false, {"updateMenuBarIcon"}},
        {"open during an upload", MenubarStrings::togglePopover, true, true, {"popoverWillBeShown"}},
        {"closing during an upload",
         MenubarStrings::togglePopover,
         true,
         false,
         {"updateMenuBarIconWithCachedPercentage"}},
    };
    for (const Case &c : cases) {
        setUploading(c.uploading);
        const QPoint before = m_item.popoverWindow() ? m_item.popoverWindow()->pos() : QPoint();
        clearPosted();
        if (c.post.isEmpty())
            m_item.showPopover();
        else
            post(c.post);
        QStringList answers = postedNames();
        // Drops the toggle notification itself, leaving only what the item posted in answer.
        answers.removeAll(c.post);
        EXPECT_EQ(answers, c.posted) << c.what;
        ASSERT_NE(m_item.popoverWindow(), nullptr) << c.what;
        EXPECT_EQ(m_item.popoverWindow()->isVisible(), c.open) << c.what;
        EXPECT_EQ(m_item.isActive(), c.open) << c.what;
        EXPECT_EQ(m_item.getImageView()->isHighlighted(), c.open) << c.what;
        if (c.post.isEmpty()) {
            // Showing an already open popover must not move it.
            EXPECT_EQ(m_item.popoverWindow()->pos(), before) << c.what;
        }
    }
    clearPosted();
    // Hiding an already closed popover still posts the cached-percentage update, because uploading
    // is still on from the last case.
    m_item.hidePopover();
    EXPECT_EQ(postedNames(), QStringList{"updateMenuBarIconWithCachedPercentage"});
    // The content has been placed in the popover window.
    EXPECT_EQ(m_content.window(), m_item.popoverWindow());
}

TEST_F(StatusItemHostTest, TheAlternateImageShowsWhileThePopoverIsOpen)
{
    const QIcon uploading = colouredIcon(Qt::green);
    m_item.setImage(uploading);
    m_item.drawRectWithImage();
    EXPECT_TRUE(shows(uploading));

    post(MenubarStrings::togglePopover);
    m_item.drawRectWithImage();
    EXPECT_TRUE(shows(m_alternate));

    m_item.hidePopover();
    m_item.drawRectWithImage();
    EXPECT_TRUE(shows(uploading));

    // An empty alternate image falls back to the image currently set.
    m_item.setAlternateImage({});
    EXPECT_EQ(m_item.alternateImage().cacheKey(), uploading.cacheKey());
}

// Every step of every upload names its icon again, mostly the one shown: the tray is told only of a change.
TEST_F(StatusItemHostTest, TheTrayIsToldOnlyWhenTheShownIconChanges)
{
    int changes = 0;
    QObject::connect(m_item.getImageView(), &QVDragDropView::shownImageChanged, [&] { ++changes; });
    const QIcon uploading = colouredIcon(Qt::green);
    // Three identical settings make only one change.
    for (int step = 0; step < 3; ++step) {
        m_item.setImage(uploading);
        m_item.drawRectWithImage();
    }
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(shows(uploading));

    m_item.setImage(m_idle);
    m_item.drawRectWithImage();
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(shows(m_idle));
}

}  // namespace
