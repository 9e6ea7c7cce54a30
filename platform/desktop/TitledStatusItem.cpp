/*
 * Draws a tray icon from a title and an optional coloured mark, keeping the tooltip in step with
 * the image. Each setter stores its value and calls redraw, which paints a fresh 64-pixel image.
 * Without a tray m_icon is null: the setters still store their values, but redraw and setMenu do
 * nothing.
 */
#include "platform/desktop/TitledStatusItem.h"

#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace {

constexpr int iconSize = 64;

}

TitledStatusItem::TitledStatusItem()
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    m_icon = std::make_unique<QSystemTrayIcon>();
    redraw();
    m_icon->show();
}

TitledStatusItem::~TitledStatusItem() = default;

void TitledStatusItem::setTitle(const QString &title)
{
    m_title = title;
    redraw();
}

void TitledStatusItem::setMark(const QColor &mark)
{
    m_mark = mark;
    redraw();
}

void TitledStatusItem::setMenu(QMenu *menu)
{
    if (m_icon)
        m_icon->setContextMenu(menu);
}

// A round mark in the upper half and the title below it, both as large as the square allows.
void TitledStatusItem::redraw()
{
    if (!m_icon)
        return;
    QPixmap pixmap(iconSize, iconSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool marked = m_mark.isValid();
    if (marked) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_mark);
        // The disc is 25.6 pixels wide, centred across (19.2 to 44.8) and starting 2.56 pixels
        // from the top, so it stays within the upper half.
        painter.drawEllipse(QRectF(iconSize * 0.3, iconSize * 0.04, iconSize * 0.4, iconSize * 0.4));
    }
    QFont font = painter.font();
    // Titles longer than four characters get 16-pixel text and shorter ones 25 pixels, e.g. "100%"
    // at 25 and "Paused" at 16.
    font.setPixelSize(m_title.size() > 4 ? iconSize / 4 : iconSize * 2 / 5);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QGuiApplication::palette().color(QPalette::WindowText));
    // With a mark the text keeps to the lower 32 rows; without one it is centred in the whole
    // square.
    const QRect textArea = marked ? QRect(0, iconSize / 2, iconSize, iconSize / 2) : QRect(0, 0, iconSize, iconSize);
    painter.drawText(textArea, Qt::AlignCenter | Qt::TextWordWrap, m_title);
    painter.end();
    m_icon->setIcon(QIcon(pixmap));
    m_icon->setToolTip(m_title);
}
