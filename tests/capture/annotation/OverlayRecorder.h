#pragma once

#include "capture/annotation/MEOverlayViewDataSource.h"
#include "capture/annotation/MEOverlayViewDelegate.h"

#include <QList>
#include <QRectF>

// Keeps the overlays of a view as its data source and records what the view reports, applying it as the editor does.
class OverlayRecorder : public MEOverlayViewDataSource, public MEOverlayViewDelegate
{
public:
    QList<QRectF> overlays;
    QList<QRectF> created;
    QList<QRectF> modified;
    QList<QRectF> deleted;

    int numberOfOverlaysInOverlayView(MEOverlayView *view) override;
    QRectF overlayView(MEOverlayView *view, int overlayObjectAtIndex) override;
    void overlayViewDidCreateOverlay(MEOverlayView *view, const QRectF &rect) override;
    void overlayViewDidModifyOverlay(MEOverlayView *view, const QRectF &overlay, const QRectF &newRect) override;
    void overlayViewDidDeleteOverlay(MEOverlayView *view, const QRectF &overlay) override;
};
