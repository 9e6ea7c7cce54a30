#include "menubar/popover/QVPreviewImageView.h"

#include "upload/UploadStrings.h"

#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QEnterEvent>
#include <QUrl>

QVPreviewImageView::QVPreviewImageView(QWidget *parent) : QLabel(parent), m_thumbnailPreview(this)
{
}

QVPreviewImageView::~QVPreviewImageView() = default;

void QVPreviewImageView::setItem(const QVariantMap &item)
{
    m_item = item;
}

void QVPreviewImageView::setSmall(bool small)
{
    m_small = small;
    m_thumbnailPreview.setSmall(small);
}

QVPreviewPopover *QVPreviewImageView::preview() const
{
    return m_thumbnailPreview.preview();
}

// Only the visible part counts: a row scrolled under the popover's header shows no preview.
bool QVPreviewImageView::checkIfPopoverShouldBeShown(QPoint position) const
{
    return visibleRegion().contains(position);
}

void QVPreviewImageView::enterEvent(QEnterEvent *event)
{
    QLabel::enterEvent(event);
    if (checkIfPopoverShouldBeShown(event->position().toPoint()))
        m_thumbnailPreview.hover(m_item, rect());
}

void QVPreviewImageView::leaveEvent(QEvent *event)
{
    QLabel::leaveEvent(event);
    m_thumbnailPreview.close();
}

void QVPreviewImageView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QLabel::mousePressEvent(event);
        return;
    }
    m_thumbnailPreview.close();
    // Tolerant parsing escapes what needs it and leaves existing escapes alone. Whoever handles the link may
    // take this view away, so nothing follows the call.
    QDesktopServices::openUrl(QUrl(m_item.value(UploadStrings::url).toString(), QUrl::TolerantMode));
}

// The press opened the link: its release stays here, or the row around the view would open it again.
void QVPreviewImageView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        event->accept();
    else
        QLabel::mouseReleaseEvent(event);
}

// No menu of its own: the event goes on to the row around it.
void QVPreviewImageView::contextMenuEvent(QContextMenuEvent *event)
{
    m_thumbnailPreview.close();
    event->ignore();
}
