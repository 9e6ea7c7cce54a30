/*
 * Tests small popover widgets on their own: the row menu button, a text view that lets clicks
 * through, the painted background views, and the buttons of the list footer and the empty states.
 * Window openings, closePopover notifications and opened URLs are all appended to one events list,
 * so a single comparison checks both what happened and its order. Each case builds fresh widgets,
 * so no state carries from one case to the next.
 */
#include "core/CoreStrings.h"
#include "menubar/MenubarStrings.h"
#include "menubar/popover/QVMoreUploadsInHistoryViewController.h"
#include "menubar/popover/QVNSMenuButton.h"
#include "menubar/popover/QVNewWhiteRoundCornerView.h"
#include "menubar/popover/QVNoEventsTextView.h"
#include "menubar/popover/QVNoUploadsViewController.h"
#include "menubar/popover/QVOpaqueGrayView.h"
#include "platform/base/NotificationCenter.h"
#include "tests/menubar/popover/FakeWindowOpener.h"
#include "tests/menubar/popover/PopoverTestSupport.h"

#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The longest wait for a menu to appear.
constexpr int waitMs = 2000;

}

TEST(QVNSMenuButton, SelectsExactlyItsRowAndShowsItsMenu)
{
    struct Case {
        const char *what;
        int row;
        // Each case presses the button one way: a left click or a context-menu event.
        std::function<void(QVNSMenuButton &)> press;
    };
    const QList<Case> cases = {
        {"click in the third row", 2, [](QVNSMenuButton &button) { QTest::mouseClick(&button, Qt::LeftButton); }},
        {"right click in the first row", 0,
         [](QVNSMenuButton &button) {
             QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), button.mapToGlobal(QPoint(5, 5)));
             QCoreApplication::sendEvent(&button, &event);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Row 3 is selected first, so the press must move the selection to exactly the button's
        // row.
        QTableWidget table(4, 2);
        table.setSelectionBehavior(QAbstractItemView::SelectRows);
        table.selectRow(3);
        QMenu menu;
        menu.addAction("Edit");
        // Once set as the index widget, the button belongs to the table.
        auto *button = new QVNSMenuButton;
        button->setMenu(&menu);
        button->setTableView(&table);
        table.setIndexWidget(table.model()->index(c.row, 1), button);
        table.resize(300, 200);
        table.show();
        // Events only reach a widget once the window is exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
        c.press(*button);
        const QModelIndexList selected = table.selectionModel()->selectedRows();
        // Exactly one row stays selected, not the old row plus the new one.
        ASSERT_EQ(selected.size(), 1);
        EXPECT_EQ(selected[0].row(), c.row);
        EXPECT_TRUE(QTest::qWaitFor([&] { return menu.isVisible(); }, waitMs));
        // The menu is closed before the next pass.
        menu.close();
    }
}

TEST(QVNoEventsTextView, ClicksReachTheButtonBehind)
{
    QWidget window;
    window.resize(200, 100);
    auto *button = new QPushButton("Behind", &window);
    button->setGeometry(10, 10, 180, 80);
    // The label has the same geometry as the button and is added after it, so it lies on top.
    auto *label = new QVNoEventsTextView(&window);
    label->setText("Over the button");
    label->setGeometry(10, 10, 180, 80);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QSignalSpy clicks(button, &QPushButton::clicked);
    // The click goes to the window handle, so Qt picks the widget under the point as it would for
    // a real click. The point (100, 50) lies inside both the label and the button.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(100, 50));
    EXPECT_EQ(clicks.count(), 1);
}

TEST(BackgroundViews, PaintTheirWholeShape)
{
    const QColor parentColour(Qt::red);
    // Green is kept for the window, and red fills the backdrop the views are built on.
    const QColor windowColour(Qt::green);
    struct Case {
        const char *what;
        std::function<QWidget *(QWidget *parent)> make;
        QPoint probe;
        QColor expected;
    };
    const auto white = [](QWidget *p) { return new QVWhiteRoundCornerView(p); };
    const auto newWhite = [](QWidget *p) { return new QVNewWhiteRoundCornerView(p); };
    // The probes use the radius. For radius 5, (3, 3) is about 2.8 from the arc's centre at (5, 5)
    // and is painted, while (0, 0) is about 7.1 away and shows the backdrop.
    const QList<Case> cases = {
        {"radius 10 leaves the corner", white, {1, 1}, parentColour},
        {"radius 10 fills the middle", white, {20, 20}, Qt::white},
        {"radius 10 fills the edge", white, {20, 0}, Qt::white},
        {"radius 5 fills nearer the corner", newWhite, {3, 3}, Qt::white},
        {"radius 5 leaves the corner", newWhite, {0, 0}, parentColour},
        {"the window's colour", [](QWidget *p) { return new QVOpaqueGrayView(p); }, {0, 0}, windowColour},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The window's own colour differs from what it paints behind its children.
        QWidget window;
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, windowColour);
        window.setPalette(palette);
        window.resize(40, 40);
        auto *backdrop = new QWidget(&window);
        backdrop->setGeometry(0, 0, 40, 40);
        backdrop->setAutoFillBackground(true);
        palette.setColor(QPalette::Window, parentColour);
        backdrop->setPalette(palette);
        QWidget *view = c.make(backdrop);
        view->setGeometry(0, 0, 40, 40);
        // grab renders the window with all its children, so the probe reads whatever ends up on
        // top.
        EXPECT_EQ(window.grab().toImage().pixelColor(c.probe), c.expected);
    }
}

TEST(ListFooterAndEmptyStates, OpenWhatTheySay)
{
    QStringList events;
    FakeWindowOpener windows(events);
    // The closePopover notifications are logged into the same list as the window openings.
    auto closes = NotificationCenter::defaultCenter().addObserver(
        CoreStrings::closePopover, [&](const Notification &) { events << "closePopover"; });
    UrlRecorder urls;
    // Each opened URL is logged as "url:" followed by the URL.
    urls.onOpen = [&] { events << "url:" + urls.urls.last().toString(); };

    struct Case {
        const char *what;
        std::function<QWidget *()> make;
        const char *button;
        QStringList events;
    };
    using Form = QVNoUploadsViewController::Form;
    // The two forms differ in buttons: only NoUploadsView has the connection button, as the last
    // check confirms.
    const auto noConnection = [&] { return new QVNoUploadsViewController(Form::NoUploadsView, windows); };
    const auto noUploads = [&] { return new QVNoUploadsViewController(Form::NoUploadsView2, windows); };
    const QString guide = "url:" + CoreStrings::supportSite;
    // The footer and the guide buttons close the popover before opening anything. Setting up a
    // connection opens the settings without closing it.
    const QList<Case> cases = {
        {"footer",
         [&] { return new QVMoreUploadsInHistoryViewController(windows); },
         "button",
         {"closePopover", "open:history"}},
        {"no connection: set one up", noConnection, "connectionButton", {"open:connectionSettings"}},
        {"no connection: user guide", noConnection, "userGuideButton", {"closePopover", guide}},
        {"no uploads: user guide", noUploads, "userGuideButton", {"closePopover", guide}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        events.clear();
        // Each view is deleted at the end of its pass.
        std::unique_ptr<QWidget> view(c.make());
        auto *button = view->findChild<QPushButton *>(QLatin1String(c.button));
        ASSERT_NE(button, nullptr);
        button->click();
        EXPECT_EQ(events, c.events);
    }
    QVMoreUploadsInHistoryViewController footer(windows);
    EXPECT_EQ(footer.button()->text(), MenubarStrings::moreUploadsInHistory);
    QVNoUploadsViewController uploadsExist(QVNoUploadsViewController::Form::NoUploadsView2, windows);
    // The second form has no connection button.
    EXPECT_EQ(uploadsExist.findChild<QPushButton *>("connectionButton"), nullptr);
}
