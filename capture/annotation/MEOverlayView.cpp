/*
 * An image view that keeps the overlay rectangles its data source gives it in m_cache and rebuilds
 * one MEOverlayLayer per rectangle under an invisible top item on each redraw. Each layer shows
 * the blur of the reference image beneath it. Mouse gestures depend on m_state: drags create or
 * move and resize overlays, and clicks select or delete them. Finished gestures only go to the
 * delegate, which must change its data and call reloadData; m_cache is never edited here. The
 * selection holds rectangle values, not indexes, so overlays are matched by equality.
 */
#include "capture/annotation/MEOverlayView.h"

#include "capture/annotation/MEOverlayLayer.h"
#include "capture/annotation/MEOverlayViewDataSource.h"
#include "capture/annotation/MEOverlayViewDelegate.h"
#include "capture/annotation/RedactingBlur.h"

#include <QApplication>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QMouseEvent>

#include <cmath>
#include <limits>

namespace {

// Lifts the overlays' parent item above scene items with a lower z value.
constexpr qreal overlayZ = 5;
// A pointer that moved less than this (squared) between press and release clicked.
constexpr qreal clickDistanceSquared = 0.025;

// The squared length is compared with a squared threshold, so no square root is needed. A
// one-pixel move gives 1, well above 0.025, so it already counts as a drag.
qreal squaredDistance(const QPointF &a, const QPointF &b)
{
    const QPointF d = b - a;
    return d.x() * d.x() + d.y() * d.y();
}

// Overlays cover whole pixels (edges rounded), so what is blurred on the screen is what is blurred in the image.
QRectF wholePixels(const QRectF &rect)
{
    return QRectF(rect.toRect());
}

}

MEOverlayView::MEOverlayView(QWidget *parent) : AnnotatingImageView(parent)
{
    // With no pen and no brush, the item draws nothing itself. It is the parent of every layer:
    // hiding it hides them all, and layerAt then finds none.
    m_topLayer = scene()->addRect(QRectF(), Qt::NoPen, Qt::NoBrush);
    m_topLayer->setZValue(overlayZ);
    m_topLayer->setVisible(false);
    // Single-shot, so that one click is reported once, after the double-click interval, unless a
    // double click stops it first.
    m_clickTimer.setSingleShot(true);
    connect(&m_clickTimer, &QTimer::timeout, this, [this] { emit overlayClicked(m_clickedOverlay); });
}

MEOverlayView::~MEOverlayView() = default;

void MEOverlayView::setOverlayDataSource(MEOverlayViewDataSource *dataSource)
{
    // A null source is stored without a reload; the cached rectangles stay.
    m_dataSource = dataSource;
    if (dataSource)
        reloadData();
}

void MEOverlayView::setOverlayDelegate(MEOverlayViewDelegate *delegate)
{
    m_delegate = delegate;
    if (delegate)
        reloadData();
}

void MEOverlayView::setState(unsigned state)
{
    // None is always accepted. A refused state leaves the old one and redraws nothing.
    if ((state == Create && !m_allowsCreatingOverlays) || (state == Modify && !m_allowsModifyingOverlays)
        || (state == Delete && !m_allowsDeletingOverlays))
        return;
    m_state = state;
    // Layers are rebuilt because handles are drawn only in Modify.
    drawOverlays();
}

void MEOverlayView::setOverlayBorderWidth(qreal width)
{
    // The default width of 3 gives handles 6 wide with offset 2.5, the layer's own defaults.
    m_borderWidth = width;
    m_handleWidth = 2 * width;
    m_handleOffset = 0.5 * width + 1;
}

void MEOverlayView::enableOverlay()
{
    m_topLayer->setVisible(true);
}

void MEOverlayView::disableOverlay()
{
    m_topLayer->setVisible(false);
    // Goes back to None without redrawing; the layers stay, hidden with their parent.
    m_state = None;
}

bool MEOverlayView::overlaysEnabled() const
{
    return m_topLayer->isVisible();
}

void MEOverlayView::reloadData()
{
    // Without a data source the old cache is kept but still redrawn.
    if (m_dataSource) {
        m_cache.clear();
        const int count = m_dataSource->numberOfOverlaysInOverlayView(this);
        for (int i = 0; i < count; ++i)
            m_cache << m_dataSource->overlayView(this, i);
    }
    drawOverlays();
}

void MEOverlayView::cleanup()
{
    disableOverlay();
    m_cache.clear();
    m_selection.clear();
    // The active layer is a child of the top layer, so the pointer is cleared before qDeleteAll
    // frees it.
    m_activeLayer = nullptr;
    qDeleteAll(m_topLayer->childItems());
    // An empty reference makes the next blur take the image anew.
    m_referenceImage = {};
}

void MEOverlayView::selectOverlayIndexes(const QList<int> &indexes, bool byExtendingSelection)
{
    if (indexes.isEmpty())
        return;
    // Duplicates are skipped. Only the signal is emitted; the layers are not redrawn here.
    if (!byExtendingSelection)
        m_selection.clear();
    for (int index : indexes) {
        if (!m_selection.contains(m_cache.value(index)))
            m_selection << m_cache.value(index);
    }
    emit selectionDidChange();
}

int MEOverlayView::selectedOverlayIndex() const
{
    // Scans from the end, so when equal rectangles repeat, the highest matching index is returned.
    for (qsizetype i = m_cache.size() - 1; i >= 0; --i) {
        if (m_selection.contains(m_cache[i]))
            return int(i);
    }
    return -1;
}

QList<QRectF> MEOverlayView::layerFrames() const
{
    // Entries with no layer stay empty rectangles. A layer being created has no overlay object and
    // is skipped, while a layer being modified reports its current frame.
    QList<QRectF> frames(m_cache.size());
    for (QGraphicsItem *item : m_topLayer->childItems()) {
        const auto *layer = qgraphicsitem_cast<MEOverlayLayer *>(item);
        if (layer && layer->overlayObject())
            frames[layer->overlayNumber()] = layer->frame();
    }
    return frames;
}

std::optional<MEOverlayView::Corner> MEOverlayView::cornerOf(const QRectF &frame, const QPointF &point) const
{
    // The radius is three handle widths, 18 at the defaults, measured as straight distance. In a
    // 10 by 10 frame, each corner is within 18 of the point (5, 0), so UpperRight is returned: the
    // array's order settles ties.
    const float radius = float(3 * m_handleWidth);
    const std::pair<Corner, QPointF> corners[] = {{UpperRight, frame.topRight()},
                                                  {UpperLeft, frame.topLeft()},
                                                  {LowerRight, frame.bottomRight()},
                                                  {LowerLeft, frame.bottomLeft()}};
    for (const auto &[corner, position] : corners) {
        if (std::hypot(float(point.x() - position.x()), float(point.y() - position.y())) <= radius)
            return corner;
    }
    return std::nullopt;
}

void MEOverlayView::imageDidChange()
{
    // Blurs must come from the new picture, and the top item must span it for the overlays to be
    // hit and shown.
    m_referenceImage = {};
    m_topLayer->setRect(QRectF(QPointF(0, 0), imageSize()));
}

void MEOverlayView::mousePressEvent(QMouseEvent *event)
{
    // Kept in image pixels as the start of a drag or a click. A new press clears the double-click
    // flag.
    m_pressed = imagePoint(event->position().toPoint());
    m_doubleClick = false;
    AnnotatingImageView::mousePressEvent(event);
}

void MEOverlayView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The release after a double click uses this flag to report the double click instead of a
    // single one.
    m_pressed = imagePoint(event->position().toPoint());
    m_doubleClick = true;
    AnnotatingImageView::mouseDoubleClickEvent(event);
}

void MEOverlayView::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF point = imagePoint(event->position().toPoint());
    // With no button held, the move only updates the cursor.
    if (event->buttons() == Qt::NoButton) {
        setCursorFor(point);
        AnnotatingImageView::mouseMoveEvent(event);
        return;
    }
    // A drag counts only with the left button alone, in Create or Modify, once past the click
    // threshold. Such moves are not passed to the base view.
    if ((m_state == Create || m_state == Modify) && event->buttons() == Qt::LeftButton
        && squaredDistance(m_pressed, point) >= clickDistanceSquared) {
        draggedFrom(m_pressed, point, false);
        return;
    }
    AnnotatingImageView::mouseMoveEvent(event);
}

void MEOverlayView::mouseReleaseEvent(QMouseEvent *event)
{
    const QPointF point = imagePoint(event->position().toPoint());
    // A right click on an overlay reports its index; anywhere else it goes to the base view.
    if (event->button() == Qt::RightButton) {
        const MEOverlayLayer *layer = layerAt(point);
        if (layer && layer->overlayObject()) {
            m_clickedOverlay = layer->overlayNumber();
            emit overlayRightClicked(m_clickedOverlay);
            return;
        }
        AnnotatingImageView::mouseReleaseEvent(event);
        return;
    }
    const MEOverlayLayer *released = layerAt(point);
    // The pressed layer lets a click in Create be told from a drag that starts on one overlay and
    // ends on another.
    const MEOverlayLayer *pressed = layerAt(m_pressed);
    const bool onOverlay = released && released->overlayObject();
    // In Delete, a release on any overlay deletes it, even at the end of a drag.
    if (m_state == Delete && m_allowsDeletingOverlays && onOverlay) {
        deleteOverlay(*released->overlayObject());
        return;
    }
    // A click on an overlay while drawing removes it.
    if (m_state == Create && m_allowsDeletingOverlays && onOverlay && pressed
        && pressed->overlayObject() == released->overlayObject()) {
        deleteOverlay(*released->overlayObject());
        return;
    }
    if (m_state != None) {
        // The same threshold as during the move decides whether the release ends a drag or counts
        // as a click.
        if (squaredDistance(m_pressed, point) >= clickDistanceSquared && (m_state == Create || m_state == Modify)) {
            draggedFrom(m_pressed, point, true);
            return;
        }
        AnnotatingImageView::mouseReleaseEvent(event);
        return;
    }
    // Only a release in None on an overlay selects it.
    if (!onOverlay) {
        AnnotatingImageView::mouseReleaseEvent(event);
        return;
    }
    clickOnOverlay(released->overlayNumber(), *released->overlayObject(), event->modifiers(), m_doubleClick);
}

// The delegate may rebuild every layer on the selection's change: nothing here reads a layer after it.
void MEOverlayView::clickOnOverlay(int number, const QRectF overlay, Qt::KeyboardModifiers modifiers,
                                   bool doubleClick)
{
    if (!m_allowsOverlaySelection)
        return;
    // Keypad keys set their own modifier, which is masked out. Shift or Ctrl alone extends the
    // selection; Shift plus Ctrl does not.
    const Qt::KeyboardModifiers held = modifiers & ~Qt::KeypadModifier;
    const bool extending = held == Qt::ShiftModifier || held == Qt::ControlModifier;
    if (!m_selection.contains(overlay)) {
        if (!extending || !m_allowsMultipleOverlaySelection)
            m_selection.clear();
        m_selection << overlay;
    } else if (extending && (m_selection.size() > 1 || m_allowsEmptyOverlaySelection)) {
        m_selection.removeAll(overlay);
    }
    emit selectionDidChange();
    drawOverlays();
    // The number is taken from the argument: the redraw above has replaced the layer it came from.
    m_clickedOverlay = number;
    if (doubleClick) {
        m_clickTimer.stop();
        emit overlayDoubleClicked(m_clickedOverlay);
        return;
    }
    // Each single click restarts the timer, so a quick second click stops the first click's
    // report.
    m_clickTimer.start(QApplication::doubleClickInterval());
}

// A copy: the delegate's reload deletes the layer that held the rectangle.
void MEOverlayView::deleteOverlay(const QRectF overlay)
{
    // Removed first so that the delegate's reload no longer draws the overlay as selected.
    m_selection.removeAll(overlay);
    if (m_delegate)
        m_delegate->overlayViewDidDeleteOverlay(this, overlay);
}

void MEOverlayView::keyReleaseEvent(QKeyEvent *event)
{
    // Any released key comes here; keys other than arrows match no overlay and change nothing.
    if (!m_selection.isEmpty())
        selectNearest(event->key());
    AnnotatingImageView::keyReleaseEvent(event);
}

// The overlay whose centre lies nearest in the arrow's direction becomes the only one selected.
void MEOverlayView::selectNearest(int key)
{
    // The last selected rectangle is the starting point. Only the arrow's axis decides direction,
    // while the distance is measured in a straight line between centres.
    const QPointF from = m_selection.last().center();
    const auto inDirection = [key, from](const QPointF &centre) {
        switch (key) {
        case Qt::Key_Left:
            return centre.x() < from.x();
        case Qt::Key_Right:
            return centre.x() > from.x();
        case Qt::Key_Up:
            return centre.y() < from.y();
        case Qt::Key_Down:
            return centre.y() > from.y();
        default:
            return false;
        }
    };
    float nearest = std::numeric_limits<float>::max();
    std::optional<QRectF> winner;
    for (QGraphicsItem *item : m_topLayer->childItems()) {
        const auto *layer = qgraphicsitem_cast<MEOverlayLayer *>(item);
        if (!layer || !layer->overlayObject())
            continue;
        const QPointF centre = layer->frame().center();
        const float distance = std::hypot(float(centre.x() - from.x()), float(centre.y() - from.y()));
        // For example, from (100, 100) with Right, a centre at (300, 100) at 200 beats one at
        // (150, 300) at about 206.
        if (inDirection(centre) && distance < nearest) {
            nearest = distance;
            winner = layer->overlayObject();
        }
    }
    if (!winner)
        return;
    // Replaces the selection and redraws, without emitting selectionDidChange.
    m_selection = {*winner};
    drawOverlays();
}

MEOverlayLayer *MEOverlayView::layerAt(const QPointF &point) const
{
    if (!m_topLayer->isVisible())
        return nullptr;
    const QList<QGraphicsItem *> children = m_topLayer->childItems();
    // Later children sit on top, so the reverse scan finds the topmost layer. The layer under a
    // gesture is never returned.
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        auto *layer = qgraphicsitem_cast<MEOverlayLayer *>(*it);
        if (layer && layer != m_activeLayer && layer->frame().contains(point))
            return layer;
    }
    return nullptr;
}

MEOverlayLayer *MEOverlayView::newLayer(const QRectF &frame, bool handles, bool selected, bool done)
{
    MEOverlayLayer::Look look;
    // Handles and borders always use the selection border colour. Only the fill shows whether the
    // layer is selected.
    look.fill = selected ? m_selectionFillColor : m_fillColor;
    look.stroke = m_selectionBorderColor;
    look.lineWidth = m_borderWidth;
    look.handleWidth = m_handleWidth;
    look.handleOffset = m_handleOffset;
    look.handles = handles;
    auto *layer = new MEOverlayLayer(frame, look, m_topLayer);
    if (done)
        layer->setContents(RedactingBlur::blurred(referenceImage(), frame.toAlignedRect()));
    return layer;
}

bool MEOverlayView::isValid(const QRectF &rect, const MEOverlayLayer *layer) const
{
    // right() and bottom() are x + width and y + height, so in an image 100 wide, a rectangle at x
    // 90 that is 10 wide still fits.
    if (rect.x() < 0 || rect.y() < 0 || rect.right() > imageSize().width() || rect.bottom() > imageSize().height())
        return false;
    if (m_allowsOverlappingOverlays)
        return true;
    for (QGraphicsItem *item : m_topLayer->childItems()) {
        const auto *other = qgraphicsitem_cast<MEOverlayLayer *>(item);
        // The layer being moved is skipped so that it does not collide with its own old frame.
        if (other && other != layer && other->frame().intersects(rect))
            return false;
    }
    return true;
}

void MEOverlayView::draggedFrom(const QPointF &from, const QPointF &to, bool done)
{
    // The allow flags are checked again because they may have changed since the state was set.
    if (m_state == Create && m_allowsCreatingOverlays)
        createGesture(from, to, done);
    else if (m_state == Modify && m_allowsModifyingOverlays)
        modifyGesture(from, to, done);
}

void MEOverlayView::createGesture(const QPointF &from, const QPointF &to, bool done)
{
    // The layer is made lazily on the first drag move, selected and with handles, and has no
    // overlay object.
    if (!m_activeLayer)
        m_activeLayer = newLayer(QRectF(), true, true, false);
    const QRectF rect = QRectF(from, to).normalized();
    // Discarded only when both sides are short: 8 by 30 is kept, 8 by 8 is not.
    if (done && rect.width() < minimumSize && rect.height() < minimumSize) {
        delete m_activeLayer;
        m_activeLayer = nullptr;
        return;
    }
    // An invalid rectangle leaves the last valid frame, which is what is reported on release.
    if (isValid(wholePixels(rect), m_activeLayer))
        m_activeLayer->setFrame(wholePixels(rect));
    if (!done)
        return;
    const QRectF created = m_activeLayer->frame();
    // Deleted before the delegate's reload: drawOverlays keeps m_activeLayer, so this layer would
    // otherwise survive it.
    delete m_activeLayer;
    m_activeLayer = nullptr;
    if (m_delegate)
        m_delegate->overlayViewDidCreateOverlay(this, created);
}

void MEOverlayView::modifyGesture(const QPointF &from, const QPointF &to, bool done)
{
    // The first call captures the layer, the corner grabbed, the starting frame and the centre's
    // offset from the pointer. Later calls start again from the starting frame, so the steps do
    // not add up.
    if (!m_activeLayer) {
        MEOverlayLayer *layer = layerAt(from);
        if (!layer || !layer->overlayObject())
            return;
        m_activeLayer = layer;
        m_activeCorner = cornerOf(layer->frame(), from);
        m_activeFrame = layer->frame();
        m_centreOffset = m_activeFrame.center() - from;
    }
    viewport()->setCursor(Qt::ClosedHandCursor);
    const QPointF d = to - from;
    QRectF frame = m_activeFrame;
    if (!m_activeCorner) {
        frame.moveCenter(to + m_centreOffset);
    } else {
        // The corner taken follows the pointer; the opposite one stays.
        const bool right = *m_activeCorner == UpperRight || *m_activeCorner == LowerRight;
        const bool upper = *m_activeCorner == UpperRight || *m_activeCorner == UpperLeft;
        // With LowerRight, the frame at (10, 10) is 50 square, and a drag of (5, -3) moves right
        // from 60 to 65 and bottom from 60 to 57.
        if (right)
            frame.setRight(frame.right() + d.x());
        else
            frame.setLeft(frame.left() + d.x());
        if (upper)
            frame.setTop(frame.top() + d.y());
        else
            frame.setBottom(frame.bottom() + d.y());
    }
    // Normalizing lets a corner be dragged past the opposite one without leaving a negative size.
    frame = wholePixels(frame.normalized());
    if (isValid(frame, m_activeLayer))
        m_activeLayer->setFrame(frame);
    if (!done)
        return;
    // Read before the layer goes: the delegate's reload deletes it once m_activeLayer no longer
    // protects it.
    const QRectF overlay = *m_activeLayer->overlayObject();
    const QRectF newRect = m_activeLayer->frame();
    m_activeLayer = nullptr;
    viewport()->setCursor(Qt::OpenHandCursor);
    if (m_delegate)
        m_delegate->overlayViewDidModifyOverlay(this, overlay, newRect);
}

void MEOverlayView::drawOverlays()
{
    // With an empty selection not allowed, the last overlay is selected.
    if (!m_allowsEmptyOverlaySelection && m_selection.isEmpty() && !m_cache.isEmpty())
        m_selection = {m_cache.last()};
    for (QGraphicsItem *item : m_topLayer->childItems()) {
        // The layer under a gesture survives, so a drag can go on across a reload.
        if (item != m_activeLayer)
            delete item;
    }
    for (qsizetype i = 0; i < m_cache.size(); ++i) {
        // The overlay number is its index in m_cache at this redraw.
        MEOverlayLayer *layer = newLayer(m_cache[i], m_state == Modify, m_selection.contains(m_cache[i]), true);
        layer->setOverlay(int(i), m_cache[i]);
        if (m_activeLayer)
            layer->stackBefore(m_activeLayer);
    }
}

void MEOverlayView::setCursorFor(const QPointF &point)
{
    if (!overlaysEnabled())
        return;
    if (m_state == Create) {
        viewport()->setCursor(Qt::CrossCursor);
        return;
    }
    // Only Modify looks for a layer; Delete and None show the arrow.
    const MEOverlayLayer *layer = m_state == Modify ? layerAt(point) : nullptr;
    if (!layer) {
        viewport()->setCursor(Qt::ArrowCursor);
        return;
    }
    const std::optional<Corner> corner = cornerOf(layer->frame(), point);
    if (!corner)
        viewport()->setCursor(Qt::OpenHandCursor);
    else if (*corner == UpperRight || *corner == LowerLeft)
        viewport()->setCursor(Qt::SizeBDiagCursor);
    else
        viewport()->setCursor(Qt::SizeFDiagCursor);
}

// The image as it was when the first blur was drawn; blurs show what lies beneath them in the image itself.
const QImage &MEOverlayView::referenceImage()
{
    // Taken once and reused, so blurs never include each other; imageDidChange and cleanup reset
    // it.
    if (m_referenceImage.isNull())
        m_referenceImage = image();
    return m_referenceImage;
}
