#include "menubar/popover/QVPreviewImageView.h"

#include "menubar/popover/QVPreviewPopover.h"
#include "platform/files/FileLocations.h"
#include "upload/UploadStrings.h"

#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QEnterEvent>
#include <QFileInfo>
#include <QUrl>

namespace {

constexpr int previewMaximumWidth = 460;
constexpr int previewMaximumHeight = 360;
constexpr int previewMinimumHeight = 35;

}

QVPreviewImageView::QVPreviewImageView(QWidget *parent) : QLabel(parent)
{
    m_hoverTimer.setSingleShot(true);
    m_hoverTimer.setInterval(hoverMilliseconds);
    connect(&m_hoverTimer, &QTimer::timeout, this, &QVPreviewImageView::openPopover);
}

QVPreviewImageView::~QVPreviewImageView()
{
    closePreview();
}

void QVPreviewImageView::setItem(const QVariantMap &item)
{
    m_item = item;
}

void QVPreviewImageView::setSmall(bool small)
{
    m_small = small;
}

QVPreviewPopover *QVPreviewImageView::preview() const
{
    return m_preview;
}

// Only the visible part counts: a row scrolled under the popover's header shows no preview.
bool QVPreviewImageView::checkIfPopoverShouldBeShown(QPoint position) const
{
    return visibleRegion().contains(position);
}

// Only one of the limits applies: a wide image is limited by its width alone.
QSize QVPreviewImageView::previewSize(QSize image)
{
    double width = image.width();
    double height = image.height();
    if (width > previewMaximumWidth) {
        height = height * previewMaximumWidth / width;
        width = previewMaximumWidth;
    } else if (height > previewMaximumHeight) {
        width = width * previewMaximumHeight / height;
        height = previewMaximumHeight;
    }
    return QSize(qRound(width), std::max(qRound(height), previewMinimumHeight));
}

QString QVPreviewImageView::thumbnailPath() const
{
    const QString identifier = m_item.value(UploadStrings::identifier).toString();
    if (identifier.isEmpty())
        return {};
    return UploadStrings::thumbnailFormat.arg(FileLocations::applicationSupportDirectory(), identifier);
}

void QVPreviewImageView::openPopover()
{
    const QString path = thumbnailPath();
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    const QPixmap image(path);
    if (image.isNull())
        return;
    closePreview();
    m_preview = new QVPreviewPopover(image, previewSize(image.size()), this);
    QPoint anchor = mapToGlobal(QPoint(0, height() / 2));
    if (m_small)
        anchor.rx() -= width() / 8;
    m_preview->showAt(anchor, m_small ? QVPreviewPopover::Position::LeftBottom : QVPreviewPopover::Position::Left);
}

void QVPreviewImageView::closePreview()
{
    m_hoverTimer.stop();
    if (m_preview) {
        m_preview->hide();
        m_preview->deleteLater();
    }
    m_preview = nullptr;
}

void QVPreviewImageView::enterEvent(QEnterEvent *event)
{
    QLabel::enterEvent(event);
    if (!m_hoverTimer.isActive() && checkIfPopoverShouldBeShown(event->position().toPoint()))
        m_hoverTimer.start();
}

void QVPreviewImageView::leaveEvent(QEvent *event)
{
    QLabel::leaveEvent(event);
    closePreview();
}

void QVPreviewImageView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QLabel::mousePressEvent(event);
        return;
    }
    closePreview();
    // Tolerant parsing escapes what needs it and leaves existing escapes alone. Whoever handles the link may
    // take this view away, so nothing follows the call.
    QDesktopServices::openUrl(QUrl(m_item.value(UploadStrings::url).toString(), QUrl::TolerantMode));
}

// No menu of its own: the event goes on to the row around it.
void QVPreviewImageView::contextMenuEvent(QContextMenuEvent *event)
{
    closePreview();
    event->ignore();
}
