#pragma once

#include <QIcon>
#include <QIconEngine>

// Draws white art as it is, and faded when disabled: on the dark header bar Qt's grey for a disabled icon looks just
// like the enabled one. Each size is drawn when it is first painted, so making the popover draws nothing.
class FadedIconEngine : public QIconEngine
{
public:
    explicit FadedIconEngine(QIcon art);

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine *clone() const override;

private:
    QIcon m_art;
};
