#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QVariantMap>

class QVPreviewPopover;
class QWidget;

// The larger preview of an upload's medium thumbnail, shown beside the thumbnail once the pointer has rested on it
// for 0.2 s. Serves the popover rows' thumbnail views and the history window, whose rows paint their thumbnails.
class ThumbnailPreview : public QObject
{
    Q_OBJECT
public:
    static constexpr int hoverMilliseconds = 200;

    explicit ThumbnailPreview(QWidget *owner);
    ~ThumbnailPreview() override;

    // The compact placement of the popover's rows.
    void setSmall(bool small) { m_small = small; }
    // Waits for the pointer to rest on the thumbnail of item, which lies at area of the owner; a wait already
    // running goes on.
    void hover(const QVariantMap &item, const QRect &area);
    // Shows the preview of the item last hovered now; nothing when it has no thumbnail file.
    void open();
    void close();
    QVPreviewPopover *preview() const;

    // The preview's content size for a thumbnail of that size.
    static QSize previewSize(QSize image);

protected:
    // A preview over the thumbnail closes as the pointer leaves the thumbnail or clicks.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString thumbnailPath() const;
    bool pointerOnThumbnail() const;

    QWidget *m_owner;
    bool m_small = false;
    QVariantMap m_item;
    QRect m_area;
    QTimer m_timer;
    QPointer<QVPreviewPopover> m_preview;
};
