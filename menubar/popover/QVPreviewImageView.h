#pragma once

#include "menubar/popover/ThumbnailPreview.h"

#include <QLabel>
#include <QVariantMap>

// The thumbnail of an upload. Resting the pointer on it for 0.2 s shows a larger preview of the upload's medium
// thumbnail beside it; a click opens the upload's link.
class QVPreviewImageView : public QLabel
{
    Q_OBJECT
public:
    explicit QVPreviewImageView(QWidget *parent = nullptr);
    ~QVPreviewImageView() override;

    QVariantMap item() const { return m_item; }
    void setItem(const QVariantMap &item);
    // The compact placement of the popover's rows.
    bool isSmall() const { return m_small; }
    void setSmall(bool small);

    QVPreviewPopover *preview() const;
    bool checkIfPopoverShouldBeShown(QPoint position) const;

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QVariantMap m_item;
    bool m_small = false;
    ThumbnailPreview m_thumbnailPreview;
};
