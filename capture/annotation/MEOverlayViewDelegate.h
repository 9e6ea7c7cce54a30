#pragma once

#include <QRectF>

class MEOverlayView;

// Receives the finished gestures of an overlay view. The view changes no overlay itself: the delegate updates its
// data and asks the view to reload.
class MEOverlayViewDelegate
{
public:
    virtual ~MEOverlayViewDelegate() = default;
    virtual void overlayViewDidCreateOverlay(MEOverlayView *view, const QRectF &rect) = 0;
    virtual void overlayViewDidModifyOverlay(MEOverlayView *view, const QRectF &overlay, const QRectF &newRect) = 0;
    virtual void overlayViewDidDeleteOverlay(MEOverlayView *view, const QRectF &overlay) = 0;
};
