/*
 * Builds, places and paints the preview bubble. The constructor sizes the window and fits the
 * scaled image into it. frameFor works out the frame for an anchor inside a screen area. showAt
 * uses that frame, sets the arrow's height, masks the window to the outline and shows it; the
 * arrow sits on the body's right side and points at the anchor.
 */
#include "menubar/popover/QVPreviewPopover.h"

#include "platform/desktop/ImageScaling.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <algorithm>

namespace {

const QColor background(75, 75, 75);
const QColor border(190, 190, 190);
// Where the arrow meets a bubble that hangs down from its anchor.
constexpr int hangingArrowY = 16;

int bubbleWidth(QSize content)
{
    // The content plus one border width on each side; the window adds arrowHeight to the width.
    return content.width() + 2 * QVPreviewPopover::borderWidth;
}

int bubbleHeight(QSize content)
{
    return content.height() + 2 * QVPreviewPopover::borderWidth;
}

}

QVPreviewPopover::QVPreviewPopover(const QPixmap &image, QSize contentSize, QWidget *owner)
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      m_contentSize(contentSize), m_imageView(new QLabel(this))
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setObjectName(QStringLiteral("previewPopover"));
    // Kept on the screen, the bubble may come up over the thumbnail it belongs to; the pointer's moves over it then
    // reach the bubble itself, and its owner learns of them there.
    setMouseTracking(true);
    m_imageView->setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(bubbleWidth(contentSize) + arrowHeight, bubbleHeight(contentSize));
    // The image gets the content width less imageInset on both sides and the full height.
    const QSize imageSize(contentSize.width() - 2 * imageInset, contentSize.height());
    m_imageView->setGeometry(borderWidth + imageInset, borderWidth, imageSize.width(), imageSize.height());
    m_imageView->setPixmap(QPixmap::fromImage(ImageScaling::scaledProportionally(image.toImage(), imageSize)));
}

QRect QVPreviewPopover::frameFor(QPoint anchor, QSize contentSize, Position position, const QRect &available)
{
    const QSize size(bubbleWidth(contentSize) + arrowHeight, bubbleHeight(contentSize));
    const int arrowY = position == Position::Left ? size.height() / 2 : std::min(hangingArrowY, size.height() / 2);
    // The frame's right edge ends at the anchor's x. Example: content 200×150 gives a 212×152
    // frame; with Left and anchor (100, 500), arrowY is 76 and the frame starts at (-112, 424).
    QRect frame(QPoint(anchor.x() - size.width(), anchor.y() - arrowY), size);
    if (available.isValid()) {
        // The last top-left that still fits; a frame larger than the area is pinned to the area's
        // top-left. In the example, an area starting at x 0 moves the frame to x 0.
        const QPoint last(std::max(available.left(), available.right() - size.width() + 1),
                          std::max(available.top(), available.bottom() - size.height() + 1));
        frame.moveTopLeft(QPoint(std::clamp(frame.left(), available.left(), last.x()),
                                 std::clamp(frame.top(), available.top(), last.y())));
    }
    return frame;
}

void QVPreviewPopover::showAt(QPoint anchor, Position position)
{
    const QScreen *screen = QGuiApplication::screenAt(anchor);
    const QRect available = screen ? screen->availableGeometry() : QRect();
    const QRect frame = frameFor(anchor, m_contentSize, position, available);
    // Measured from the clamped frame, so the arrow still points at the anchor after a move, and
    // kept arrowWidth from either end. Set before setMask, since bubble() reads it.
    m_arrowY = std::clamp(anchor.y() - frame.top(), arrowWidth, frame.height() - arrowWidth);
    setGeometry(frame);
    setMask(QRegion(bubble().toFillPolygon().toPolygon()));
    show();
    update();
}

QPainterPath QVPreviewPopover::bubble(double inset) const
{
    const QRectF body(inset, inset, bubbleWidth(m_contentSize) - 2 * inset, bubbleHeight(m_contentSize) - 2 * inset);
    const double tip = body.right() + arrowHeight;
    QPolygonF outline;
    outline << body.topLeft() << body.topRight() << QPointF(body.right(), m_arrowY - arrowWidth / 2.0)
            << QPointF(tip, m_arrowY) << QPointF(body.right(), m_arrowY + arrowWidth / 2.0) << body.bottomRight()
            << body.bottomLeft() << body.topLeft();
    QPainterPath path;
    path.addPolygon(outline);
    return path;
}

// Opaque: partial transparency would need a compositor, which many X11 desktops run without.
void QVPreviewPopover::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Filled at inset 0 to match the mask.
    painter.fillPath(bubble(), background);
    painter.setPen(QPen(border, borderWidth));
    painter.drawPath(bubble(borderWidth / 2.0));
}
