#pragma once

#include "platform/screen/StillScreenOverlay.h"

#include <QPixmap>
#include <QRect>

// A window over the whole screen that shows a frozen picture of it, dimmed, on which the user drags out a rectangle.
// Releasing the mouse reports the rectangle, Escape cancels; either way the window closes and deletes itself.
class ScreenSelectionOverlay : public StillScreenOverlay
{
    Q_OBJECT
public:
    ScreenSelectionOverlay(const QPixmap &frozenScreen, const QRect &screenGeometry);

signals:
    void selected(const QRect &pixelArea);  // in the frozen picture's device pixels
    void cancelled();

protected:
    void paintEvent(QPaintEvent *event) override;
    void dragStarted() override;
    void dragEnded(const QRect &area) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QRect pixelArea(const QRect &logicalArea) const;
    void finish();

    bool m_inputGrabbed = false;
    bool m_finished = false;
};
