/*
 * Draws each history row in full: thumbnail, name, date line and, on hover, up to three buttons.
 * Left clicks on those buttons become buttonClicked. Painting and hit testing both take button
 * geometry from the static buttonRect, so a click lands on the button drawn there. The delete
 * button needs the row's server-path flag and a delete service.
 */
#include "menubar/history/HistoryItemDelegate.h"

#include "menubar/history/HistoryModel.h"
#include "menubar/history/UploadActions.h"
#include "menubar/popover/PopoverImages.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int margin = 10;
constexpr int buttonSide = 24;
constexpr int iconSide = 16;

// Image names for the button icons; None has no icon and maps to an empty name.
const char *imageOf(HistoryItemDelegate::Button button)
{
    switch (button) {
    case HistoryItemDelegate::Button::Copy:
        return "copy";
    case HistoryItemDelegate::Button::Menu:
        return "row-menu";
    case HistoryItemDelegate::Button::Delete:
        return "trash";
    case HistoryItemDelegate::Button::None:
        break;
    }
    return "";
}

// The order buttonAt tests and paint draws in; the button rectangles never overlap.
constexpr HistoryItemDelegate::Button buttons[] = {HistoryItemDelegate::Button::Copy, HistoryItemDelegate::Button::Menu,
                                                   HistoryItemDelegate::Button::Delete};

}

HistoryItemDelegate::HistoryItemDelegate(QObject *parent) : QStyledItemDelegate(parent)
{
}

// No width of its own: the list gives each row its whole width, whatever room its scroll bar takes.
QSize HistoryItemDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return QSize(0, rowHeight);
}

QRect HistoryItemDelegate::thumbnailRect(const QRect &row)
{
    // A square with HistoryModel's thumbnail side, 10 pixels in from the row's left and centred
    // vertically.
    return QRect(row.left() + margin, row.center().y() - HistoryModel::thumbnailSide / 2, HistoryModel::thumbnailSide,
                 HistoryModel::thumbnailSide);
}

// Right to left: delete (only with a server path), menu, copy.
QRect HistoryItemDelegate::buttonRect(const QRect &row, Button button, const QModelIndex &index)
{
    const bool deletable =
        index.data(HistoryModel::HasServerPathRole).toBool() && bool(UploadActions::services().deleteFromServer);
    if (button == Button::None || (button == Button::Delete && !deletable))
        return {};
    // Slots count from the right and stay fixed, so without delete, copy and menu keep their
    // places and slot 0 stays empty. For a row whose right edge is 399, delete spans x 366 to 389,
    // menu 338 to 361 and copy 310 to 333.
    const int fromRight = button == Button::Delete ? 0 : (button == Button::Menu ? 1 : 2);
    const int right = row.right() - margin - fromRight * (buttonSide + 4);
    return QRect(right - buttonSide + 1, row.center().y() - buttonSide / 2, buttonSide, buttonSide);
}

HistoryItemDelegate::Button HistoryItemDelegate::buttonAt(const QRect &row, QPoint position, const QModelIndex &index)
{
    // An empty rectangle contains no point, so a delete button the row lacks is never hit.
    for (const Button button : buttons) {
        if (buttonRect(row, button, index).contains(position))
            return button;
    }
    return Button::None;
}

void HistoryItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    const QRect row = option.rect;
    const bool hovered = option.state & QStyle::State_MouseOver;
    QColor background = Qt::white;
    // Selection wins over hover; a row that is neither is white.
    if (option.state & QStyle::State_Selected)
        background = QColor(0xdc, 0xe8, 0xf7);
    else if (hovered)
        background = QColor(0xf1, 0xf3, 0xf5);
    painter->fillRect(row, background);
    painter->setPen(QColor(0xe6, 0xe9, 0xec));
    painter->drawLine(row.bottomLeft(), row.bottomRight());

    const QPixmap thumbnail = index.data(Qt::DecorationRole).value<QPixmap>();
    const QRect imageBox = thumbnailRect(row);
    if (!thumbnail.isNull()) {
        // Scaling the device-independent size keeps a high-density pixmap at its logical size. It
        // is fitted inside the box with its aspect ratio kept, then centred.
        const QSize size = thumbnail.deviceIndependentSize().toSize().scaled(imageBox.size(), Qt::KeepAspectRatio);
        QRect target(QPoint(0, 0), size);
        target.moveCenter(imageBox.center());
        painter->drawPixmap(target, thumbnail);
    }

    const int textLeft = imageBox.right() + margin;
    // On hover the text stops 10 pixels before the copy button, so the buttons never cover it.
    const int textRight = hovered ? buttonRect(row, Button::Copy, index).left() - margin : row.right() - margin;
    QFont nameFont = option.font;
    nameFont.setWeight(QFont::DemiBold);
    painter->setFont(nameFont);
    painter->setPen(QColor(0x22, 0x26, 0x2b));
    // The name fills the upper half, bottom-aligned and elided in the middle; the date line below
    // fills the lower half, top-aligned and elided at the end.
    const QRect nameRect(textLeft, row.top() + 9, textRight - textLeft, row.height() / 2 - 9);
    painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignBottom,
                      QFontMetrics(nameFont).elidedText(index.data().toString(), Qt::ElideMiddle, nameRect.width()));
    painter->setFont(option.font);
    painter->setPen(QColor(0x7d, 0x85, 0x8f));
    const QRect dateRect(textLeft, row.center().y() + 2, textRight - textLeft, row.height() / 2 - 9);
    painter->drawText(dateRect, Qt::AlignLeft | Qt::AlignTop,
                      option.fontMetrics.elidedText(index.data(HistoryModel::DateLineRole).toString(), Qt::ElideRight,
                                                    dateRect.width()));

    if (hovered) {
        for (const Button button : buttons) {
            const QRect box = buttonRect(row, button, index);
            // A null rectangle marks a delete button this row does not have.
            if (box.isNull())
                continue;
            QRect icon(0, 0, iconSide, iconSide);
            icon.moveCenter(box.center());
            painter->drawPixmap(icon, PopoverImages::pixmap(QLatin1String(imageOf(button)), icon.size()));
        }
    }
    painter->restore();
}

bool HistoryItemDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                      const QModelIndex &index)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const Button button = buttonAt(option.rect, mouse->position().toPoint(), index);
        // Only a left release on a button is consumed and signalled, with the global pointer
        // position; every other event goes to the base class.
        if (mouse->button() == Qt::LeftButton && button != Button::None) {
            emit buttonClicked(index, button, mouse->globalPosition().toPoint());
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
