#pragma once

#include "menubar/popover/ThumbnailPreview.h"

#include <QObject>
#include <QPersistentModelIndex>

class QAbstractItemView;

// The history window's rows paint their thumbnails, so this follows the pointer over the list: resting on a row's
// thumbnail shows its larger preview, as a popover row's thumbnail does; leaving it, scrolling or clicking closes it.
class HistoryThumbnailHover : public QObject
{
    Q_OBJECT
public:
    explicit HistoryThumbnailHover(QAbstractItemView *view);

    ThumbnailPreview &preview() { return m_preview; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void pointerAt(QPoint position);
    void close();

    QAbstractItemView *m_view;
    ThumbnailPreview m_preview;
    QPersistentModelIndex m_hovered;
};
