#pragma once

#include "capture/annotation/AnnotatingImageView.h"

#include <QColor>
#include <QList>
#include <QTimer>

#include <optional>

class MEOverlayLayer;
class MEOverlayViewDataSource;
class MEOverlayViewDelegate;
class QGraphicsRectItem;

// An image view that shows a set of rectangles, the overlays, each as a blur of the image beneath it, and lets the
// user create, select, move, resize and delete them with the mouse and move the selection with the arrow keys.
// Rectangles are in image pixels, origin top left; "upper" corners are those with the smaller y.
class MEOverlayView : public AnnotatingImageView
{
    Q_OBJECT
public:
    enum State : unsigned { None = 0, Create = 1, Modify = 2, Delete = 3 };
    // Corners in the order in which they win when the pointer is near more than one.
    enum Corner { UpperRight = 0, UpperLeft = 1, LowerRight = 2, LowerLeft = 3 };

    static constexpr qreal minimumSize = 10.0;

    explicit MEOverlayView(QWidget *parent = nullptr);
    ~MEOverlayView() override;

    void setOverlayDataSource(MEOverlayViewDataSource *dataSource);
    void setOverlayDelegate(MEOverlayViewDelegate *delegate);

    unsigned state() const { return m_state; }
    // Refuses a state whose gesture is not allowed.
    void setState(unsigned state);

    void setAllowsOverlaySelection(bool allows) { m_allowsOverlaySelection = allows; }
    void setAllowsEmptyOverlaySelection(bool allows) { m_allowsEmptyOverlaySelection = allows; }
    void setAllowsMultipleOverlaySelection(bool allows) { m_allowsMultipleOverlaySelection = allows; }
    void setAllowsCreatingOverlays(bool allows) { m_allowsCreatingOverlays = allows; }
    void setAllowsModifyingOverlays(bool allows) { m_allowsModifyingOverlays = allows; }
    void setAllowsDeletingOverlays(bool allows) { m_allowsDeletingOverlays = allows; }
    void setAllowsOverlappingOverlays(bool allows) { m_allowsOverlappingOverlays = allows; }
    void setOverlayFillColor(const QColor &color) { m_fillColor = color; }
    void setOverlaySelectionFillColor(const QColor &color) { m_selectionFillColor = color; }
    void setOverlaySelectionBorderColor(const QColor &color) { m_selectionBorderColor = color; }
    void setOverlayBorderWidth(qreal width);

    void enableOverlay();
    void disableOverlay();
    bool overlaysEnabled() const;
    void reloadData();
    // Forgets the overlays and the image taken for blurring; called before the window goes.
    void cleanup();

    void selectOverlayIndexes(const QList<int> &indexes, bool byExtendingSelection);
    // The index of the last selected overlay, or -1.
    int selectedOverlayIndex() const;
    int clickedOverlay() const { return m_clickedOverlay; }

    // The frames of the overlay layers as shown, in overlay order.
    QList<QRectF> layerFrames() const;
    // The corner of a frame near the point, if any.
    std::optional<Corner> cornerOf(const QRectF &frame, const QPointF &point) const;

signals:
    void selectionDidChange();
    // A single click (after the double-click interval), a double click and a right click on an overlay.
    void overlayClicked(int index);
    void overlayDoubleClicked(int index);
    void overlayRightClicked(int index);

protected:
    void imageDidChange() override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    MEOverlayLayer *layerAt(const QPointF &point) const;
    MEOverlayLayer *newLayer(const QRectF &frame, bool handles, bool selected, bool done);
    bool isValid(const QRectF &rect, const MEOverlayLayer *layer) const;
    void draggedFrom(const QPointF &from, const QPointF &to, bool done);
    void createGesture(const QPointF &from, const QPointF &to, bool done);
    void modifyGesture(const QPointF &from, const QPointF &to, bool done);
    void clickOnOverlay(int number, QRectF overlay, Qt::KeyboardModifiers modifiers, bool doubleClick);
    void deleteOverlay(QRectF overlay);
    void selectNearest(int key);
    void drawOverlays();
    void setCursorFor(const QPointF &point);
    const QImage &referenceImage();

    MEOverlayViewDataSource *m_dataSource = nullptr;
    MEOverlayViewDelegate *m_delegate = nullptr;
    unsigned m_state = None;
    QList<QRectF> m_cache;
    QList<QRectF> m_selection;
    QGraphicsRectItem *m_topLayer = nullptr;
    QImage m_referenceImage;

    bool m_allowsOverlaySelection = true;
    bool m_allowsEmptyOverlaySelection = true;
    bool m_allowsMultipleOverlaySelection = true;
    bool m_allowsCreatingOverlays = true;
    bool m_allowsModifyingOverlays = true;
    bool m_allowsDeletingOverlays = true;
    bool m_allowsOverlappingOverlays = false;
    QColor m_fillColor = QColor::fromRgbF(0, 0, 1, 0.5);
    QColor m_selectionFillColor = QColor::fromRgbF(0, 1, 0, 0.5);
    QColor m_selectionBorderColor = QColor::fromRgbF(0, 1, 0);
    qreal m_borderWidth = 3.0;
    qreal m_handleWidth = 6.0;
    qreal m_handleOffset = 2.5;

    QPointF m_pressed;
    bool m_doubleClick = false;
    MEOverlayLayer *m_activeLayer = nullptr;
    std::optional<Corner> m_activeCorner;
    QRectF m_activeFrame;
    QPointF m_centreOffset;
    int m_clickedOverlay = -1;
    QTimer m_clickTimer;
};
