/*
 * An icon engine that reads its art only on the first request, and draws the disabled state by
 * repainting the normal pixmap at lower opacity.
 */
#include "menubar/popover/FadedIconEngine.h"

#include <QPainter>
#include <QPaintDevice>

namespace {

constexpr double disabledOpacity = 0.35;

QPixmap faded(const QPixmap &pixmap)
{
    QPixmap result(pixmap.size());
    // Keeping the source's pixel ratio keeps the faded copy at the same logical size.
    result.setDevicePixelRatio(pixmap.devicePixelRatio());
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setOpacity(disabledOpacity);
    painter.drawPixmap(0, 0, pixmap);
    return result;
}

}

FadedIconEngine::FadedIconEngine(std::function<QIcon()> readArt) : m_readArt(std::move(readArt)) {}

const QIcon &FadedIconEngine::art()
{
    // A null result from the reader is read again on the next call.
    if (m_art.isNull())
        m_art = m_readArt();
    return m_art;
}

void FadedIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state)
{
    painter->drawPixmap(rect, pixmap(rect.size() * painter->device()->devicePixelRatio(), mode, state));
}

// Sizes are in device pixels: a scaled icon asks for its pixmap at its size times the scale.
QPixmap FadedIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    // The art is always asked for in Normal mode, so Qt's own disabled look never shows. The ratio
    // is 1.0 because size is already in device pixels.
    const QPixmap drawn = art().pixmap(size, 1.0, QIcon::Normal, state);
    return mode == QIcon::Disabled ? faded(drawn) : drawn;
}

QSize FadedIconEngine::actualSize(const QSize &size, QIcon::Mode, QIcon::State state)
{
    return art().actualSize(size, QIcon::Normal, state);
}

QIconEngine *FadedIconEngine::clone() const
{
    auto *copy = new FadedIconEngine(m_readArt);
    // The copy shares art that has already been read, so it does not read it again.
    copy->m_art = m_art;
    return copy;
}
