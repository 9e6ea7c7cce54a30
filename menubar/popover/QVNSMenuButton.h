#pragma once

#include <QPointer>
#include <QToolButton>

class QAbstractItemView;

// A button in a table row that selects its row and pops up its own menu, on a click and on a right click.
class QVNSMenuButton : public QToolButton
{
    Q_OBJECT
public:
    explicit QVNSMenuButton(QWidget *parent = nullptr);

    QAbstractItemView *tableView() const;
    void setTableView(QAbstractItemView *tableView);

    // Selects the row of sender and shows the menu 15 px right of and 10 px below sender's top-left corner.
    void openMenu(QWidget *sender);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void selectRowOf(QWidget *widget);

    QPointer<QAbstractItemView> m_tableView;
};
