/*
 * A tool button that, on a left click or a context-menu request, first makes its table row the
 * only selection and then pops up the menu set on it. The row is found from the button's centre
 * mapped into the view's viewport, so the button must live inside that viewport. The view is held
 * through a QPointer, so a destroyed view only skips the selection step.
 */
#include "menubar/popover/QVNSMenuButton.h"

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QItemSelectionModel>
#include <QMenu>

QVNSMenuButton::QVNSMenuButton(QWidget *parent) : QToolButton(parent)
{
    // Passes itself as sender, so the menu opens at the fixed 15, 10 offset from this button.
    connect(this, &QToolButton::clicked, this, [this] { openMenu(this); });
}

QAbstractItemView *QVNSMenuButton::tableView() const
{
    return m_tableView;
}

void QVNSMenuButton::setTableView(QAbstractItemView *tableView)
{
    m_tableView = tableView;
}

void QVNSMenuButton::openMenu(QWidget *sender)
{
    selectRowOf(sender);
    if (menu())
        menu()->popup(sender->mapToGlobal(QPoint(15, 10)));
}

void QVNSMenuButton::contextMenuEvent(QContextMenuEvent *event)
{
    selectRowOf(this);
    if (menu())
        menu()->popup(event->globalPos());
    // Accepted so the request does not travel on to the parent widgets and open a second menu.
    event->accept();
}

// Replaces the selection with the one row the widget sits in.
void QVNSMenuButton::selectRowOf(QWidget *widget)
{
    if (!m_tableView || !m_tableView->selectionModel())
        return;
    QWidget *viewport = m_tableView->viewport();
    // A widget outside the viewport has no row to map to, so the selection is left as it is.
    if (!viewport->isAncestorOf(widget))
        return;
    // Example: a 20×20 button has its centre at (10, 10); that point, mapped into viewport
    // coordinates, picks the row under it.
    const QModelIndex index = m_tableView->indexAt(widget->mapTo(viewport, widget->rect().center()));
    if (index.isValid())
        m_tableView->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}
