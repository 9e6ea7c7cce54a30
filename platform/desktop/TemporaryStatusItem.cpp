/*
 * Shows a separate tray icon, a generated dot with the title as its tooltip, for as long as the
 * object lives; destroying the QSystemTrayIcon removes it from the tray.
 */
#include "platform/desktop/TemporaryStatusItem.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace {

constexpr int iconSize = 32;

// A plain busy mark: trays draw square icons, too small for the text itself.
QIcon busyIcon()
{
    QPixmap pixmap(iconSize, iconSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QGuiApplication::palette().color(QPalette::Highlight));
    // The disc spans 0.2 to 0.8 of the side: at 32 pixels it is 19.2 pixels wide and starts 6.4
    // pixels in.
    painter.drawEllipse(QRectF(iconSize * 0.2, iconSize * 0.2, iconSize * 0.6, iconSize * 0.6));
    return QIcon(pixmap);
}

}

TemporaryStatusItem::TemporaryStatusItem(const QString &title) : m_title(title)
{
    // Without a tray m_icon stays null and only the title is kept.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    m_icon = std::make_unique<QSystemTrayIcon>(busyIcon());
    m_icon->setToolTip(title);
    m_icon->show();
}

TemporaryStatusItem::~TemporaryStatusItem() = default;

QString TemporaryStatusItem::title() const
{
    return m_title;
}
