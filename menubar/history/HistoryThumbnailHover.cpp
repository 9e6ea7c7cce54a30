/*
 * Watches the list's viewport and keeps the preview open only while the pointer is over the
 * thumbnail rectangle of a valid row. Every pointer event goes through pointerAt(), which compares
 * the row under it with the one kept in m_hovered, so moving within one thumbnail does nothing and
 * moving to another closes the old preview first. Scrolling, a model reset, hiding, a press or a
 * context menu all go through close().
 */
#include "menubar/history/HistoryThumbnailHover.h"

#include "menubar/history/HistoryItemDelegate.h"
#include "menubar/history/HistoryModel.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QCursor>
#include <QScrollBar>

HistoryThumbnailHover::HistoryThumbnailHover(QAbstractItemView *view)
    : QObject(view), m_view(view), m_preview(view->viewport())
{
    // Without tracking the viewport sends moves only while a button is held.
    view->viewport()->setMouseTracking(true);
    view->viewport()->installEventFilter(this);
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, &HistoryThumbnailHover::close);
    // The view must already have its model when this is built.
    connect(view->model(), &QAbstractItemModel::modelReset, this, &HistoryThumbnailHover::close);
}

bool HistoryThumbnailHover::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
        pointerAt(static_cast<QMouseEvent *>(event)->position().toPoint());
        break;
    // The preview, kept on the screen, may come up over the thumbnail and take the pointer for a moment: only a
    // pointer that really left closes it.
    case QEvent::Leave:
        // The pointer's screen position is mapped back so the same thumbnail test decides; a point
        // outside the viewport matches no row and closes.
        pointerAt(m_view->viewport()->mapFromGlobal(QCursor::pos()));
        break;
    case QEvent::Hide:
    case QEvent::MouseButtonPress:
    case QEvent::ContextMenu:
        close();
        break;
    default:
        break;
    }
    // Returning false lets the list still handle every event, such as clicks on the row buttons.
    return false;
}

void HistoryThumbnailHover::pointerAt(QPoint position)
{
    const QModelIndex index = m_view->indexAt(position);
    const QRect thumbnail = index.isValid() ? HistoryItemDelegate::thumbnailRect(m_view->visualRect(index)) : QRect();
    if (!thumbnail.contains(position)) {
        close();
        return;
    }
    // The same row keeps its open preview instead of reopening it on each move.
    if (index == m_hovered)
        return;
    close();
    m_hovered = index;
    m_preview.hover(index.data(HistoryModel::RecordRole).toMap(), thumbnail);
}

void HistoryThumbnailHover::close()
{
    m_hovered = QPersistentModelIndex();
    m_preview.close();
}
