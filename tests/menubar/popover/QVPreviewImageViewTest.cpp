/*
 * Tests the hover preview of upload thumbnails: the size rule for previews, where the bubble is
 * placed beside its anchor, and how a view reacts to enter, leave and click. The fixture writes a
 * thumbnail PNG named after the record's identifier into the application-support folder, builds a
 * shown 48 x 48 view for the record, sends enter and leave events straight to the widget and sends
 * clicks through the window system. Hover tests wait with qWaitFor or TimerOrder, because the
 * preview appears only after ThumbnailPreview's hover delay.
 */
#include "menubar/popover/QVPreviewImageView.h"
#include "menubar/popover/QVPreviewPopover.h"
#include "platform/files/FileLocations.h"
#include "tests/menubar/popover/PopoverTestSupport.h"
#include "tests/support/BuildTree.h"
#include "tests/support/TimerOrder.h"

#include <QEnterEvent>
#include <QImage>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

#include <iostream>

namespace {

// Upper bound for qWaitFor polls; a poll returns as soon as its condition holds.
constexpr int waitMs = 2000;

// An image size and the preview size expected for it.
struct SizeCase
{
    QSize image;
    QSize preview;
};

class PreviewSizeTest : public testing::TestWithParam<SizeCase>
{
};

class QVPreviewImageViewTest : public testing::Test
{
protected:
    // The thumbnail's path joins the folder and the file name with no separator, so the folder
    // path must end in a slash. The URL holds both a space and an existing %20, which the click
    // test checks are encoded exactly once.
    static QVariantMap recordWithThumbnail(const QString &identifier, QSize size)
    {
        QImage thumbnail(size, QImage::Format_RGB32);
        thumbnail.fill(QColor(40, 120, 200));
        thumbnail.save(FileLocations::applicationSupportDirectory() + identifier + "-medium.png");
        return {{"identifier", identifier}, {"url", "https://files.example/some file%20name.png"}};
    }

    static void enter(QWidget &widget, QPoint at)
    {
        // QEnterEvent takes the point in widget, window and screen coordinates, all derived from
        // the same local point.
        QEnterEvent event(at, widget.mapTo(widget.window(), at), widget.mapToGlobal(at));
        QCoreApplication::sendEvent(&widget, &event);
    }

    // Through the window system, as a real click arrives: the view may be gone before the release.
    static void click(QWidget &widget)
    {
        QTest::mouseClick(widget.windowHandle(), Qt::LeftButton, {}, QPoint(10, 10));
    }

    static void leave(QWidget &widget)
    {
        QEvent event(QEvent::Leave);
        QCoreApplication::sendEvent(&widget, &event);
    }

    // Past any hover wait already running, which would have shown its preview by then.
    static bool waitPastTheHoverDelay() { return TimerOrder::waitPast(2 * ThumbnailPreview::hoverMilliseconds); }

    // Each view is a top-level window placed on the screen, so it has a window handle to click and
    // a global position to place the bubble beside.
    std::unique_ptr<QVPreviewImageView> shownView(const QVariantMap &record)
    {
        auto view = std::make_unique<QVPreviewImageView>();
        view->setItem(record);
        view->resize(48, 48);
        view->move(600, 300);
        view->show();
        return view;
    }
};


// The cases cover scaling wide and tall images down, the 35-pixel minimum height (300 x 20 becomes
// 300 x 35) and a 200 x 100 image kept at its own size.
TEST_P(PreviewSizeTest, WideImagesByWidthElseTallOnesByHeightNeverLowerThan35)
{
    EXPECT_EQ(ThumbnailPreview::previewSize(GetParam().image), GetParam().preview);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PreviewSizeTest,
                         testing::Values(SizeCase{{1000, 500}, {460, 230}}, SizeCase{{300, 20}, {300, 35}},
                                         SizeCase{{400, 800}, {180, 360}}, SizeCase{{1000, 1500}, {460, 690}},
                                         SizeCase{{200, 100}, {200, 100}}));

// The frame is 312 wide: a 302 bubble plus a 10 px arrow. Left places it at 800 − 312 = 488 and
// centres it at 400 − 101 = 299; an anchor at x 100 is clamped to 0, and LeftBottom near the
// bottom is clamped to 900 − 202 = 698.
TEST(QVPreviewPopover, BesideTheAnchorAndInsideTheScreen)
{
    using Position = QVPreviewPopover::Position;
    const QRect screen(0, 0, 1440, 900);
    // A 300 x 200 image area makes a bubble of 302 x 202 plus the 10 px arrow.
    struct Case {
        const char *what;
        QPoint anchor;
        Position position;
        QRect frame;
    };
    const QList<Case> cases = {
        {"left, centred on the anchor", {800, 400}, Position::Left, {488, 299, 312, 202}},
        {"left, hanging down from the anchor", {800, 400}, Position::LeftBottom, {488, 384, 312, 202}},
        {"kept inside on the left", {100, 400}, Position::Left, {0, 299, 312, 202}},
        {"kept inside at the bottom", {800, 880}, Position::LeftBottom, {488, 698, 312, 202}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(QVPreviewPopover::frameFor(c.anchor, {300, 200}, c.position, screen), c.frame);
    }
}

TEST_F(QVPreviewImageViewTest, HoverShowsThePreviewAndLeavingClosesIt)
{
    auto view = shownView(recordWithThumbnail("hover1", {1000, 500}));
    enter(*view, {10, 10});
    // Checked at once, before the hover delay can run out.
    EXPECT_EQ(view->preview(), nullptr) << "not before 0.2 s";
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->preview() && view->preview()->isVisible(); }, waitMs));
    // 1000 x 500 gives the same 460 x 230 as in the size table; the image view inside is 20 px
    // narrower.
    EXPECT_EQ(view->preview()->contentSize(), QSize(460, 230));
    EXPECT_EQ(view->preview()->imageView()->width(), 440);
    // The bubble sits left of the thumbnail, its arrow reaching the thumbnail's left edge.
    EXPECT_EQ(view->preview()->geometry().right() + 1, view->mapToGlobal(QPoint(0, 0)).x());

    // A screenshot for inspection only; a failed save does not fail the test.
    const QString path = BuildTree::testOutput("popover") + "/preview-bubble.png";
    if (view->preview()->grab().save(path))
        std::cout << "preview screenshot: " << path.toStdString() << std::endl;

    // Held in a QPointer because leaving deletes the preview, which turns the pointer null.
    QPointer<QVPreviewPopover> preview = view->preview();
    leave(*view);
    EXPECT_TRUE(QTest::qWaitFor([&] { return preview.isNull(); }, waitMs));
}

TEST_F(QVPreviewImageViewTest, NoPreviewWithoutAThumbnail)
{
    struct Case {
        const char *what;
        QVariantMap record;
    };
    // One record without an identifier and one whose thumbnail file was never written; neither may
    // show a preview.
    const QList<Case> cases = {
        {"no identifier", {{"url", "https://files.example/a.png"}}},
        {"no thumbnail file", {{"identifier", "neverWritten"}, {"url", "https://files.example/a.png"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto view = shownView(c.record);
        enter(*view, {10, 10});
        ASSERT_TRUE(waitPastTheHoverDelay());
        EXPECT_EQ(view->preview(), nullptr);
    }
}

TEST_F(QVPreviewImageViewTest, LeavingBeforeTheDelayShowsNothing)
{
    auto view = shownView(recordWithThumbnail("quick", {300, 200}));
    enter(*view, {10, 10});
    // On the timers, so that the leave comes before the delay is over, however late.
    ASSERT_TRUE(TimerOrder::checkAt(50, [&] {
        leave(*view);
        return true;
    }));
    ASSERT_TRUE(waitPastTheHoverDelay());
    EXPECT_EQ(view->preview(), nullptr);
}

// The viewport is at most 200 x 120 and the view covers content rows 80 to 127. Entering at y 45
// points at content row 125, below the visible area, so there is no preview; at y 10 it points at
// row 90, which is visible.
TEST_F(QVPreviewImageViewTest, HiddenPartOfAScrolledListShowsNoPreview)
{
    QScrollArea area;
    area.resize(200, 120);
    auto *content = new QWidget;
    content->resize(150, 400);
    auto *view = new QVPreviewImageView(content);
    view->setItem(recordWithThumbnail("scrolled", {300, 200}));
    view->setGeometry(0, 80, 48, 48);
    area.setWidget(content);
    area.show();
    enter(*view, {10, 45});
    ASSERT_TRUE(waitPastTheHoverDelay());
    EXPECT_EQ(view->preview(), nullptr);
    enter(*view, {10, 10});
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->preview() != nullptr; }, waitMs));
}

TEST_F(QVPreviewImageViewTest, ClickClosesThePreviewAndOpensTheLinkOnce)
{
    // Collects every URL the view opens.
    UrlRecorder urls;
    auto view = shownView(recordWithThumbnail("click", {300, 200}));
    enter(*view, {10, 10});
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->preview() != nullptr; }, waitMs));
    click(*view);
    // The click closes the preview at once, with no wait.
    EXPECT_EQ(view->preview(), nullptr);
    ASSERT_EQ(urls.urls.size(), 1);
    // The space becomes %20 and the existing %20 stays as it is, without being encoded again.
    EXPECT_EQ(urls.urls[0].toString(QUrl::FullyEncoded), "https://files.example/some%20file%20name.png");
}

// Three ways for a view to be destroyed: by the link handler during its own click, with its
// preview open, and while its hover delay is still running. The later two only need waiting past
// the delay to complete.
TEST_F(QVPreviewImageViewTest, ViewDeletedByTheLinkHandlerOrWithItsPreviewOpen)
{
    UrlRecorder urls;
    auto view = shownView(recordWithThumbnail("gone", {300, 200}));
    urls.onOpen = [&] { view.reset(); };
    click(*view);
    EXPECT_EQ(view, nullptr);

    view = shownView(recordWithThumbnail("gone", {300, 200}));
    enter(*view, {10, 10});
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->preview() != nullptr; }, waitMs));
    view.reset();
    EXPECT_TRUE(waitPastTheHoverDelay());

    view = shownView(recordWithThumbnail("gone", {300, 200}));
    enter(*view, {10, 10});
    view.reset();
    EXPECT_TRUE(waitPastTheHoverDelay());
}

}  // namespace
