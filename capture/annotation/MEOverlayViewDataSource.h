#pragma once

#include <QRectF>

class MEOverlayView;

// Supplies the overlays of an overlay view: rectangles in image pixels, origin top left.
class MEOverlayViewDataSource
{
public:
    virtual ~MEOverlayViewDataSource() = default;
    virtual int numberOfOverlaysInOverlayView(MEOverlayView *view) = 0;
    virtual QRectF overlayView(MEOverlayView *view, int overlayObjectAtIndex) = 0;
};
