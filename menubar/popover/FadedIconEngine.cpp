#include "menubar/popover/FadedIconEngine.h"

#include <QPainter>
#include <QPaintDevice>

namespace {

constexpr double disabledOpacity = 0.35;

QPixmap faded(const QPixmap &pixmap)
{
    QPixmap result(pixmap.size());
    result.setDevicePixelRatio(pixmap.devicePixelRatio());
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setOpacity(disabledOpacity);
    painter.drawPixmap(0, 0, pixmap);
    return result;
}

}

FadedIconEngine::FadedIconEngine(QIcon art) : m_art(std::move(art)) {}

void FadedIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state)
{
    painter->drawPixmap(rect, pixmap(rect.size() * painter->device()->devicePixelRatio(), mode, state));
}

// Sizes are in device pixels: a scaled icon asks for its pixmap at its size times the scale.
QPixmap FadedIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    const QPixmap art = m_art.pixmap(size, 1.0, QIcon::Normal, state);
    return mode == QIcon::Disabled ? faded(art) : art;
}

QSize FadedIconEngine::actualSize(const QSize &size, QIcon::Mode, QIcon::State state)
{
    return m_art.actualSize(size, QIcon::Normal, state);
}

QIconEngine *FadedIconEngine::clone() const
{
    return new FadedIconEngine(m_art);
}
