#pragma once

#include <QPixmap>
#include <QRect>
#include <QWidget>

// A window over the whole screen that shows a frozen picture of it, dimmed, on which the user drags out a rectangle.
// Releasing the mouse reports the rectangle, Escape cancels; either way the window closes and deletes itself.
class ScreenSelectionOverlay : public QWidget
{
    Q_OBJECT
public:
    ScreenSelectionOverlay(const QPixmap &frozenScreen, const QRect &screenGeometry);

    // Shows the window and takes keyboard and mouse, so Escape reaches it whatever had the focus.
    void start();

signals:
    void selected(const QRect &pixelArea);  // in the frozen picture's device pixels
    void cancelled();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QRect pixelArea(const QRect &logicalArea) const;
    void finish();

    QPixmap m_frozenScreen;
    QPoint m_origin;
    QRect m_selection;
    bool m_dragging = false;
    bool m_inputGrabbed = false;
    bool m_finished = false;
};
