#pragma once

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>

class QVPreviewPopover;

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
    void openPopover();

    // The preview's content size for a thumbnail of that size.
    static QSize previewSize(QSize image);

    static constexpr int hoverMilliseconds = 200;

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void closePreview();
    QString thumbnailPath() const;

    QVariantMap m_item;
    bool m_small = false;
    QTimer m_hoverTimer;
    QPointer<QVPreviewPopover> m_preview;
};
