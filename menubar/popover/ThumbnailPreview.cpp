/*
 * Shows an enlarged thumbnail in a popover once the pointer has rested on a thumbnail's area.
 * hover() records the item and area and starts a single-shot timer, whose timeout calls open().
 * open() loads the thumbnail file, sizes it with previewSize() and anchors the popover at the left
 * middle of the area. The popover is filtered here, so leaving the area or pressing a button
 * closes it, and close() also cancels a pending wait.
 */
#include "menubar/popover/ThumbnailPreview.h"

#include "menubar/popover/QVPreviewPopover.h"
#include "platform/files/FileLocations.h"
#include "upload/UploadStrings.h"

#include <QCursor>
#include <QEvent>
#include <QFileInfo>
#include <QWidget>

namespace {

constexpr int previewMaximumWidth = 460;
constexpr int previewMaximumHeight = 360;
constexpr int previewMinimumHeight = 35;

}

ThumbnailPreview::ThumbnailPreview(QWidget *owner) : m_owner(owner)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(hoverMilliseconds);
    connect(&m_timer, &QTimer::timeout, this, &ThumbnailPreview::open);
}

ThumbnailPreview::~ThumbnailPreview()
{
    close();
}

void ThumbnailPreview::hover(const QVariantMap &item, const QRect &area)
{
    // A running wait is not restarted, and the item and area stay those of the first hover, so
    // moving over the thumbnail doesn't postpone the preview.
    if (m_timer.isActive())
        return;
    m_item = item;
    m_area = area;
    m_timer.start();
}

QVPreviewPopover *ThumbnailPreview::preview() const
{
    return m_preview;
}

// Only one of the limits applies: a wide image is limited by its width alone.
QSize ThumbnailPreview::previewSize(QSize image)
{
    double width = image.width();
    double height = image.height();
    // For example, 920x400 becomes 460x200, 300x720 becomes 150x360, and 1000x50 becomes 460x23
    // with its height then raised to 35.
    if (width > previewMaximumWidth) {
        height = height * previewMaximumWidth / width;
        width = previewMaximumWidth;
    } else if (height > previewMaximumHeight) {
        width = width * previewMaximumHeight / height;
        height = previewMaximumHeight;
    }
    return QSize(qRound(width), std::max(qRound(height), previewMinimumHeight));
}

QString ThumbnailPreview::thumbnailPath() const
{
    const QString identifier = m_item.value(UploadStrings::identifier).toString();
    if (identifier.isEmpty())
        return {};
    return UploadStrings::thumbnailFormat.arg(FileLocations::applicationSupportDirectory(), identifier);
}

void ThumbnailPreview::open()
{
    const QString path = thumbnailPath();
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    const QPixmap image(path);
    if (image.isNull())
        return;
    // Closes any earlier preview first so that only one exists at a time.
    close();
    m_preview = new QVPreviewPopover(image, previewSize(image.size()), m_owner);
    m_preview->installEventFilter(this);
    QPoint anchor = m_owner->mapToGlobal(QPoint(m_area.left(), m_area.top() + m_area.height() / 2));
    // The small placement shifts the anchor left by an eighth of the area's width.
    if (m_small)
        anchor.rx() -= m_area.width() / 8;
    m_preview->showAt(anchor, m_small ? QVPreviewPopover::Position::LeftBottom : QVPreviewPopover::Position::Left);
}

bool ThumbnailPreview::pointerOnThumbnail() const
{
    return m_area.contains(m_owner->mapFromGlobal(QCursor::pos()));
}

bool ThumbnailPreview::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_preview)
        return false;
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::Leave:
        // The pointer can leave the preview while it is still over the thumbnail, and then the
        // preview stays.
        if (!pointerOnThumbnail())
            close();
        break;
    case QEvent::MouseButtonPress:
        close();
        break;
    default:
        break;
    }
    // Returns false, so the preview still receives every event.
    return false;
}

void ThumbnailPreview::close()
{
    m_timer.stop();
    if (m_preview) {
        m_preview->hide();
        m_preview->deleteLater();
    }
    // Cleared at once because deleteLater destroys the popover only later.
    m_preview = nullptr;
}
