/*
 * Serves a view's overlays as its data source and handles its reports as its delegate. Each report
 * is logged in its own list, applied to overlays, and then reloadData makes the view read the
 * updated list back at once.
 */
#include "tests/capture/annotation/OverlayRecorder.h"

#include "capture/annotation/MEOverlayView.h"

int OverlayRecorder::numberOfOverlaysInOverlayView(MEOverlayView *)
{
    return int(overlays.size());
}

QRectF OverlayRecorder::overlayView(MEOverlayView *, int overlayObjectAtIndex)
{
    // An index out of range gives an empty QRectF from value() rather than failing.
    return overlays.value(overlayObjectAtIndex);
}

void OverlayRecorder::overlayViewDidCreateOverlay(MEOverlayView *view, const QRectF &rect)
{
    created << rect;
    overlays << rect;
    view->reloadData();
}

void OverlayRecorder::overlayViewDidModifyOverlay(MEOverlayView *view, const QRectF &overlay, const QRectF &newRect)
{
    modified << newRect;
    // removeOne drops only the first equal rectangle. The new rectangle is appended at the end, so
    // a modified overlay moves to the last index.
    overlays.removeOne(overlay);
    overlays << newRect;
    view->reloadData();
}

void OverlayRecorder::overlayViewDidDeleteOverlay(MEOverlayView *view, const QRectF &overlay)
{
    deleted << overlay;
    overlays.removeOne(overlay);
    view->reloadData();
}
