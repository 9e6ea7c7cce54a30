/*
 * Runs an MEOverlayView in a real window and checks what it reports to an OverlayRecorder. The
 * cases cover creating by drag, deleting by click, the blur drawn under overlays, corner resize
 * against move, and arrow-key selection. The fixture shows a noise image at zoom 1 and wires the
 * recorder in as source and delegate. Each test then loads its overlays and state through
 * useOverlays before sending input.
 */
#include "capture/annotation/MEOverlayView.h"
#include "tests/capture/annotation/ImageMouse.h"
#include "tests/capture/annotation/OnDisplay.h"
#include "tests/capture/annotation/OverlayRecorder.h"
#include "tests/support/QtPrinters.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>

namespace {

// The view is 40 px larger than the image, so a drag can leave the image, as EdgeIsClamped does at
// (420, 320).
const QSize imageSize(400, 300);

// The view at zoom 1 with its image at the top left, so that image pixels and viewport pixels agree.
class DisplayOverlayView : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_OUTSIDE_DISPLAY();
        m_view.setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_view.setImage(OnDisplay::noise(imageSize));
        m_view.resize(imageSize + QSize(40, 40));
        m_view.show();
        // If the window is never exposed, the ASSERT ends the test here before any input is sent.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_view));
        m_view.setOverlayDataSource(&m_recorder);
        m_view.setOverlayDelegate(&m_recorder);
        m_view.enableOverlay();
    }

    void useOverlays(const QList<QRectF> &overlays, unsigned state)
    {
        // The overlays are set first, then reloaded, and only then is the state set, so the new
        // state works on the new overlays.
        m_recorder.overlays = overlays;
        m_view.reloadData();
        m_view.setState(state);
    }

    MEOverlayView m_view;
    OverlayRecorder m_recorder;
};

struct CreateCase
{
    const char *name;
    QList<QRectF> existing;
    bool overlapping;
    QList<QPointF> drag;
    // nullopt means the drag must report no overlay at all.
    std::optional<QRectF> created;
};

class DisplayOverlayCreate : public DisplayOverlayView, public testing::WithParamInterface<CreateCase>
{
};

TEST_P(DisplayOverlayCreate, ReportsTheLastValidRectangle)
{
    const CreateCase &c = GetParam();
    m_view.setAllowsOverlappingOverlays(c.overlapping);
    useOverlays(c.existing, MEOverlayView::Create);

    ImageMouse::drag(m_view, c.drag);

    if (c.created) {
        ASSERT_EQ(m_recorder.created.size(), 1);
        EXPECT_EQ(m_recorder.created.first(), *c.created);
    } else {
        EXPECT_TRUE(m_recorder.created.isEmpty());
    }
    // Only finished overlays remain on the screen: the rectangle being drawn has gone.
    EXPECT_EQ(m_view.layerFrames(), m_recorder.overlays);
}

// A 9 by 9 drag is dropped but 9 by 40 is kept. In OverlapIsRefused, the point (120, 120) would
// cover (100, 100, 50, 50), so the rectangle from (90, 90) stands. In EdgeIsClamped, the last
// point is off the image and the rectangle from (390, 290) stands.
INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayOverlayCreate,
    testing::Values(
        CreateCase{"NineByNineIsDropped", {}, false, {{50, 50}, {55, 55}, {59, 59}}, std::nullopt},
        CreateCase{"NineByFortyIsKept", {}, false, {{50, 50}, {55, 70}, {59, 90}}, QRectF(50, 50, 9, 40)},
        CreateCase{"DraggedUpwardsIsNormalised", {}, false, {{80, 90}, {20, 30}}, QRectF(20, 30, 60, 60)},
        CreateCase{"OverlapIsRefused",
                   {QRectF(100, 100, 50, 50)},
                   false,
                   {{20, 20}, {90, 90}, {120, 120}},
                   QRectF(20, 20, 70, 70)},
        CreateCase{"OverlapAllowed", {QRectF(100, 100, 50, 50)}, true, {{20, 20}, {90, 90}, {120, 120}},
                   QRectF(20, 20, 100, 100)},
        CreateCase{"EdgeIsClamped", {}, false, {{350, 250}, {390, 290}, {420, 320}}, QRectF(350, 250, 40, 40)}),
    [](const testing::TestParamInfo<CreateCase> &info) { return info.param.name; });

TEST_F(DisplayOverlayView, ClickOnOverlayWhileCreatingDeletesIt)
{
    useOverlays({QRectF(100, 100, 50, 50)}, MEOverlayView::Create);

    // In Create state, a click inside an existing overlay deletes it instead of starting a new
    // one.
    ImageMouse::click(m_view, {120, 120});

    EXPECT_EQ(m_recorder.deleted, QList<QRectF>{QRectF(100, 100, 50, 50)});
    EXPECT_TRUE(m_view.layerFrames().isEmpty());
}

TEST_F(DisplayOverlayView, OverlayShowsTheBlurredImageBeneath)
{
    useOverlays({QRectF(50, 25, 100, 50)}, MEOverlayView::None);
    // The short wait lets the view paint before it is grabbed.
    QTest::qWait(50);
    const QImage shown = m_view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    OnDisplay::saveScreenshot(shown, QStringLiteral("overlay-view-blur"));

    const QImage source = OnDisplay::noise(imageSize);
    // Noise averaged over a 51-pixel box: neighbours nearly agree where the source jumps from pixel to pixel.
    const auto roughness = [](const QImage &image, const QRect &area) {
        qint64 sum = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x < area.right(); ++x)
                sum += std::abs(qRed(image.pixel(x, y)) - qRed(image.pixel(x + 1, y)));
        }
        return sum;
    };
    const QRect inside(50, 25, 100, 50);
    // The overlay area must be at least ten times smoother than the noise beneath it.
    EXPECT_LT(roughness(shown, inside) * 10, roughness(source, inside));
    // Rows 100 and below lie outside the overlay (y 25 to 74), and at zoom 1 they must match the
    // source pixel for pixel.
    EXPECT_EQ(shown.copy(0, 100, 400, 200), source.copy(0, 100, 400, 200));
}

struct ModifyCase
{
    const char *name;
    QRectF overlay;
    QPointF press;
    Qt::CursorShape cursor;
    QRectF result;  // after a drag by (10, 10)
};

class DisplayOverlayModify : public DisplayOverlayView, public testing::WithParamInterface<ModifyCase>
{
};

TEST_P(DisplayOverlayModify, CornerResizesElseMoves)
{
    const ModifyCase &c = GetParam();
    useOverlays({c.overlay}, MEOverlayView::Modify);

    ImageMouse::hover(m_view, c.press);
    EXPECT_EQ(m_view.viewport()->cursor().shape(), c.cursor);
    // The drag reaches (10, 10) in two steps of 5.
    ImageMouse::drag(m_view, {c.press, c.press + QPointF(5, 5), c.press + QPointF(10, 10)});

    EXPECT_EQ(m_recorder.modified, QList<QRectF>{c.result});
    EXPECT_EQ(m_recorder.overlays, QList<QRectF>{c.result});
}

// Upper corners are those with the smaller y. 17 px from a corner is within the reach of 18 (border width 3);
// 19 px is not.
INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayOverlayModify,
    testing::Values(
        ModifyCase{"UpperRightWithin17", QRectF(100, 100, 100, 60), {200 - 12, 100 + 12}, Qt::SizeBDiagCursor,
                   QRectF(100, 110, 110, 50)},
        ModifyCase{"At19ItMoves", QRectF(100, 100, 100, 60), {200 - 13.5, 100 + 13.5}, Qt::OpenHandCursor,
                   QRectF(110, 110, 100, 60)},
        ModifyCase{"UpperLeft", QRectF(100, 100, 100, 60), {102, 102}, Qt::SizeFDiagCursor,
                   QRectF(110, 110, 90, 50)},
        ModifyCase{"LowerRight", QRectF(100, 100, 100, 60), {198, 158}, Qt::SizeFDiagCursor,
                   QRectF(100, 100, 110, 70)},
        ModifyCase{"LowerLeft", QRectF(100, 100, 100, 60), {102, 158}, Qt::SizeBDiagCursor,
                   QRectF(110, 100, 90, 70)},
        ModifyCase{"UpperRightWinsATie", QRectF(100, 100, 20, 20), {110, 110}, Qt::SizeBDiagCursor,
                   QRectF(100, 110, 30, 10)},
        ModifyCase{"ResizedPastTheOppositeEdge", QRectF(100, 100, 6, 6), {103, 103}, Qt::SizeBDiagCursor,
                   QRectF(100, 106, 16, 4)}),
    [](const testing::TestParamInfo<ModifyCase> &info) { return info.param.name; });

struct ArrowCase
{
    const char *name;
    Qt::Key key;
    // The centres run in y downwards, so from (60, 50) Up finds nothing and the selection stays at
    // 1.
    int selected;  // index after the key; 1 is selected before
};

class DisplayOverlayArrowKeys : public DisplayOverlayView, public testing::WithParamInterface<ArrowCase>
{
};

TEST_P(DisplayOverlayArrowKeys, SelectTheNearestInTheirDirection)
{
    // Centres (50, 50), (60, 50), (80, 50) and (60, 60).
    useOverlays({QRectF(49, 49, 2, 2), QRectF(59, 49, 2, 2), QRectF(79, 49, 2, 2), QRectF(59, 59, 2, 2)},
                MEOverlayView::None);
    m_view.selectOverlayIndexes({1}, false);
    // The spy is created after the initial selection, so it counts only changes caused by the key.
    QSignalSpy notifications(&m_view, &MEOverlayView::selectionDidChange);

    QTest::keyClick(&m_view, GetParam().key);

    EXPECT_EQ(m_view.selectedOverlayIndex(), GetParam().selected);
    // Moving the selection with an arrow key must not emit selectionDidChange.
    EXPECT_EQ(notifications.count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, DisplayOverlayArrowKeys,
                         testing::Values(ArrowCase{"Right", Qt::Key_Right, 2}, ArrowCase{"Left", Qt::Key_Left, 0},
                                         ArrowCase{"Down", Qt::Key_Down, 3}, ArrowCase{"UpHasNone", Qt::Key_Up, 1},
                                         ArrowCase{"OtherKey", Qt::Key_A, 1}),
                         [](const testing::TestParamInfo<ArrowCase> &info) { return info.param.name; });

}
