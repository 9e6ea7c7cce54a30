/*
 * Keeps annotations as scene items over a pixmap item and flattens them into the picture only when
 * asked. The mouse handlers act by tool mode: select drags out a translucent rectangle held in
 * m_selectionItem; annotate creates a shape in beginAnnotation and reshapes it in dragAnnotation
 * until release; text places an editable text item. Drawn items carry a data tag, so setImage,
 * cropToSelection and renderedImage can tell them apart from the pixmap and the selection. m_image
 * always stays the bare picture, and renderedImage paints the tagged items onto a copy.
 */
#include "capture/annotation/AnnotatingImageView.h"

#include <QAbstractTextDocumentLayout>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QTextDocument>
#include <QtMath>

namespace {

// Layers of the scene, bottom to top.
constexpr qreal annotationZ = 1;
// Sits above the annotations, so the selection rectangle draws on top of them.
constexpr qreal selectionZ = 10;
// Marks the items that the user drew, which belong to the image.
constexpr int kindKey = 0;
const QString annotationKind = QStringLiteral("annotation");

bool isAnnotation(const QGraphicsItem *item)
{
    return item->data(kindKey).toString() == annotationKind;
}

// The text alone: an item being edited would also paint its cursor and selection into the picture.
void paintText(QPainter &painter, const QGraphicsTextItem &text)
{
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, text.defaultTextColor());
    text.document()->documentLayout()->draw(&painter, context);
}

void paintAnnotation(QPainter &painter, QGraphicsItem &item)
{
    // Text items are drawn through their document layout rather than through paint().
    if (const auto *text = qgraphicsitem_cast<const QGraphicsTextItem *>(&item)) {
        paintText(painter, *text);
        return;
    }
    QStyleOptionGraphicsItem option;
    // The exposed area is the whole item, so nothing is clipped; no widget is passed.
    option.exposedRect = item.boundingRect();
    item.paint(&painter, &option, nullptr);
}

QRectF spanning(const QPointF &a, const QPointF &b)
{
    // Normalized so that dragging up or to the left still gives a positive width and height.
    return QRectF(a, b).normalized();
}

// A line with a filled head at its end, sized by the stroke width.
QPainterPath arrowPath(const QPointF &from, const QPointF &to, qreal width)
{
    QPainterPath path(from);
    path.lineTo(to);
    // This line runs from the tip back to the tail, so its angle points back along the shaft and
    // the two corners fan out behind the tip.
    const QLineF line(to, from);
    // Under one pixel the direction is undefined, so only the degenerate line is returned;
    // beginAnnotation starts every arrow this way.
    if (line.length() < 1)
        return path;
    // Example: the default width 3 gives a head 18 pixels long, with each side π/7 (about 25.7°)
    // off the shaft.
    const qreal headLength = 4 * width + 6;
    const qreal angle = qDegreesToRadians(line.angle());
    const auto corner = [&](qreal spread) {
        // The sine is negated because QLineF::angle counts counter-clockwise with y pointing up,
        // while scene y grows downward.
        return to + QPointF(std::cos(angle + spread) * headLength, -std::sin(angle + spread) * headLength);
    };
    path.moveTo(to);
    path.lineTo(corner(M_PI / 7));
    path.lineTo(corner(-M_PI / 7));
    path.closeSubpath();
    return path;
}

}

AnnotatingImageView::AnnotatingImageView(QWidget *parent) : QGraphicsView(parent)
{
    // The scene is parented to the view and deleted with it. The pixmap item lives as long as the
    // view; only its pixmap changes.
    setScene(new QGraphicsScene(this));
    m_imageItem = scene()->addPixmap({});
    setAcceptDrops(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setRenderHint(QPainter::SmoothPixmapTransform);
    setMouseTracking(true);
    m_font.setPointSize(24);
}

void AnnotatingImageView::setImage(const QImage &image)
{
    clearSelection();
    // scene()->items() also returns the pixmap item and the selection. Only tagged items are
    // deleted, and deleting an item takes it out of the scene.
    for (QGraphicsItem *item : scene()->items()) {
        if (isAnnotation(item))
            delete item;
    }
    m_image = image;
    m_imageItem->setPixmap(QPixmap::fromImage(image));
    scene()->setSceneRect(QRectF(QPointF(0, 0), image.size()));
    imageDidChange();
}

QImage AnnotatingImageView::image() const
{
    return m_image;
}

QSize AnnotatingImageView::imageSize() const
{
    return m_image.size();
}

QImage AnnotatingImageView::renderedImage() const
{
    // Converting to RGB32 drops alpha, which makes the result opaque; it works on a copy, so
    // m_image itself is unchanged.
    QImage result = m_image.convertToFormat(QImage::Format_RGB32);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Ascending stacking order paints lower items first, matching what the view shows.
    const QList<QGraphicsItem *> items = scene()->items(Qt::AscendingOrder);
    for (QGraphicsItem *item : items) {
        if (!isAnnotation(item))
            continue;
        painter.save();
        // The scene transform carries the item's position, and scene pixels equal image pixels, so
        // each item lands where it appears on screen.
        painter.setTransform(item->sceneTransform());
        paintAnnotation(painter, *item);
        painter.restore();
    }
    return result;
}

AnnotatingImageView::ToolMode AnnotatingImageView::toolMode() const
{
    return m_toolMode;
}

void AnnotatingImageView::setToolMode(ToolMode mode)
{
    m_toolMode = mode;
    // Leaving select mode drops the selection; switching into select mode keeps any selection that
    // exists.
    if (mode != ToolMode::Select)
        clearSelection();
    viewport()->setCursor(mode == ToolMode::None ? Qt::ArrowCursor : Qt::CrossCursor);
}

AnnotatingImageView::AnnotationType AnnotatingImageView::annotationType() const
{
    return m_annotationType;
}

void AnnotatingImageView::setAnnotationType(AnnotationType type)
{
    m_annotationType = type;
}

int AnnotatingImageView::strokeWidth() const
{
    return m_strokeWidth;
}

void AnnotatingImageView::setStrokeWidth(int width)
{
    m_strokeWidth = width;
}

QFont AnnotatingImageView::annotationFont() const
{
    return m_font;
}

void AnnotatingImageView::setAnnotationFont(const QFont &font)
{
    m_font = font;
    // Only the text item that currently has focus changes; earlier texts keep their fonts.
    if (auto *text = qgraphicsitem_cast<QGraphicsTextItem *>(scene()->focusItem()))
        text->setFont(font);
}

QRect AnnotatingImageView::selection() const
{
    if (!m_selectionItem)
        return {};
    // toRect rounds the float rectangle, and the result is clipped to the image bounds.
    return m_selectionItem->rect().toRect().intersected(m_image.rect());
}

QRect AnnotatingImageView::cropToSelection()
{
    const QRect kept = selection();
    if (kept.isEmpty())
        return {};
    clearSelection();
    for (QGraphicsItem *item : scene()->items()) {
        // Annotations shift by the kept corner so they stay over the same pixels. Example: keeping
        // (100,50) 200x100 moves a shape at (150,80) to (50,30). Shapes now outside the image are
        // kept.
        if (isAnnotation(item))
            item->moveBy(-kept.x(), -kept.y());
    }
    m_image = m_image.copy(kept);
    m_imageItem->setPixmap(QPixmap::fromImage(m_image));
    scene()->setSceneRect(QRectF(QPointF(0, 0), m_image.size()));
    imageDidChange();
    return kept;
}

// What lies beyond the picture's edge (a shape cut off by a crop, one drawn past the edge) is not part of the
// picture and never uploaded: the margins around it are painted over.
void AnnotatingImageView::drawForeground(QPainter *painter, const QRectF &rect)
{
    QPainterPath margins;
    margins.addRect(rect);
    QPainterPath picture;
    picture.addRect(sceneRect());
    // Fills everything in the exposed area outside the scene rectangle with the viewport's
    // background brush.
    painter->fillPath(margins.subtracted(picture), viewport()->palette().brush(viewport()->backgroundRole()));
}

void AnnotatingImageView::zoomImageToFit()
{
    fitInView(scene()->sceneRect(), Qt::KeepAspectRatio);
}

qreal AnnotatingImageView::zoomFactor() const
{
    // m11 is the horizontal scale; fitInView with KeepAspectRatio scales both axes alike.
    return transform().m11();
}

QPointF AnnotatingImageView::imagePoint(const QPoint &viewportPoint) const
{
    return mapToScene(viewportPoint);
}

void AnnotatingImageView::mousePressEvent(QMouseEvent *event)
{
    // Other buttons, and any click under the None tool, go to QGraphicsView, which handles text
    // editing and scrolling.
    if (event->button() != Qt::LeftButton || m_toolMode == ToolMode::None) {
        QGraphicsView::mousePressEvent(event);
        return;
    }
    const QPointF point = imagePoint(event->position().toPoint());
    if (m_toolMode == ToolMode::Annotate && m_annotationType == AnnotationType::Text) {
        // A click into a text being written goes to the text.
        if (qgraphicsitem_cast<QGraphicsTextItem *>(scene()->itemAt(point, transform()))) {
            QGraphicsView::mousePressEvent(event);
            return;
        }
        addTextAnnotation(point);
        return;
    }
    // Taking focus away ends any text edit before a drag begins.
    scene()->setFocusItem(nullptr);
    m_dragging = true;
    m_pressed = point;
    if (m_toolMode == ToolMode::Select) {
        clearSelection();
        // A pen width of 0 draws a one-pixel cosmetic line at any zoom.
        m_selectionItem = scene()->addRect(QRectF(point, QSizeF()), QPen(Qt::white, 0, Qt::DashLine),
                                           QColor(255, 255, 255, 40));
        m_selectionItem->setZValue(selectionZ);
        return;
    }
    beginAnnotation(point);
}

void AnnotatingImageView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging) {
        QGraphicsView::mouseMoveEvent(event);
        return;
    }
    const QPointF point = imagePoint(event->position().toPoint());
    if (m_selectionItem && m_toolMode == ToolMode::Select) {
        // The selection rectangle is clipped to the image while it is dragged.
        m_selectionItem->setRect(spanning(m_pressed, point).intersected(QRectF(m_image.rect())));
        return;
    }
    // Every move rebuilds the shape from the press point, so the item always spans from the press
    // to the cursor.
    dragAnnotation(m_pressed, point);
}

void AnnotatingImageView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragging) {
        QGraphicsView::mouseReleaseEvent(event);
        return;
    }
    // With the default width 3, a shape whose bounding box is under 6 pixels in both directions is
    // deleted below.
    m_dragging = false;
    // A click draws nothing.
    if (m_drawnItem && m_drawnItem->boundingRect().width() < 2 * m_strokeWidth
        && m_drawnItem->boundingRect().height() < 2 * m_strokeWidth)
        delete m_drawnItem;
    m_drawnItem = nullptr;
}

void AnnotatingImageView::beginAnnotation(const QPointF &point)
{
    switch (m_annotationType) {
    case AnnotationType::Oval:
        m_drawnItem = scene()->addEllipse(QRectF(point, QSizeF()), pen());
        break;
    case AnnotationType::Rectangle:
        m_drawnItem = scene()->addRect(QRectF(point, QSizeF()), pen());
        break;
    case AnnotationType::Arrow:
        m_drawnItem = scene()->addPath(arrowPath(point, point, m_strokeWidth), pen(), m_color);
        break;
    case AnnotationType::Text:
        // Text is created in mousePressEvent, so nothing is added here and m_drawnItem stays null.
        return;
    }
    m_drawnItem->setZValue(annotationZ);
    m_drawnItem->setData(kindKey, annotationKind);
}

void AnnotatingImageView::dragAnnotation(const QPointF &from, const QPointF &to)
{
    // The cast finds out which kind of shape was begun, so one drag routine serves all three
    // shapes.
    if (auto *ellipse = qgraphicsitem_cast<QGraphicsEllipseItem *>(m_drawnItem))
        ellipse->setRect(spanning(from, to));
    else if (auto *rect = qgraphicsitem_cast<QGraphicsRectItem *>(m_drawnItem))
        rect->setRect(spanning(from, to));
    else if (auto *path = qgraphicsitem_cast<QGraphicsPathItem *>(m_drawnItem))
        path->setPath(arrowPath(from, to, m_strokeWidth));
}

void AnnotatingImageView::addTextAnnotation(const QPointF &point)
{
    auto *text = scene()->addText(QString(), m_font);
    text->setDefaultTextColor(m_color);
    text->setPos(point);
    text->setZValue(annotationZ);
    text->setData(kindKey, annotationKind);
    text->setTextInteractionFlags(Qt::TextEditorInteraction);
    // Giving the new item focus lets it take keystrokes straight away.
    scene()->setFocusItem(text);
}

void AnnotatingImageView::clearSelection()
{
    // Deleting a null pointer does nothing, so this works when there is no selection.
    delete m_selectionItem;
    m_selectionItem = nullptr;
}

QPen AnnotatingImageView::pen() const
{
    QPen pen(m_color, m_strokeWidth);
    // Round joins and caps soften the corners of rectangles and the ends of lines.
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}
