#pragma once

#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QWidget>

// A borderless window over one screen that shows a still picture of it, on which the user drags out a rectangle
// with the left button. The rectangle follows the pointer while dragging; what a press and the end of a drag mean
// is the subclass's.
class StillScreenOverlay : public QWidget
{
    Q_OBJECT
public:
    // Shows the window above the others.
    void start();
    // Widget coordinates; empty until a drag spans one.
    QRect selection() const { return m_selection; }

protected:
    StillScreenOverlay(const QPixmap &stillPicture, const QRect &screenGeometry, Qt::WindowFlags extraFlags = {});

    const QPixmap &stillPicture() const { return m_stillPicture; }
    void setSelection(const QRect &selection) { m_selection = selection; }

    virtual void dragStarted() {}
    // Widget coordinates; a click without dragging gives an empty rectangle at the click.
    virtual void dragEnded(const QRect &area) = 0;

    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QRect spannedTo(QPoint point) const;

    QPixmap m_stillPicture;
    QPoint m_pressedAt;
    QRect m_selection;
    bool m_dragging = false;
};
