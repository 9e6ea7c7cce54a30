#pragma once

#include <QIcon>
#include <QIconEngine>

#include <functional>

// Draws white art as it is, and faded when disabled: on the dark header bar Qt's grey for a disabled icon looks just
// like the enabled one. The art is read and each size drawn when first painted, so making the popover reads no
// image (an SVG is parsed as soon as an icon is made of it) and draws nothing.
class FadedIconEngine : public QIconEngine
{
public:
    explicit FadedIconEngine(std::function<QIcon()> readArt);

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine *clone() const override;

private:
    const QIcon &art();

    std::function<QIcon()> m_readArt;
    QIcon m_art;
};
