#pragma once

#include <QStyledItemDelegate>

// Paints one history row (thumbnail, file name, time and connection) and, under the pointer, its copy, menu and
// delete buttons; a click on a button becomes buttonClicked. One delegate serves every row of the view.
class HistoryItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    enum class Button { None, Copy, Menu, Delete };
    static constexpr int rowHeight = 56;

    explicit HistoryItemDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    // Where a row's thumbnail lies.
    static QRect thumbnailRect(const QRect &row);
    // Where a button of a row lies; an empty rectangle when the row has no such button.
    static QRect buttonRect(const QRect &row, Button button, const QModelIndex &index);
    static Button buttonAt(const QRect &row, QPoint position, const QModelIndex &index);

signals:
    void buttonClicked(const QModelIndex &index, HistoryItemDelegate::Button button, QPoint globalPosition);
};
