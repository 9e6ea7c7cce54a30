#pragma once

#include <QColor>
#include <QFont>
#include <QGraphicsView>
#include <QImage>

class QGraphicsPixmapItem;
class QGraphicsRectItem;
class QGraphicsItem;

// An image view with the marking-up tools of the annotation editor: select an area to crop to, or draw ovals,
// rectangles, arrows and text over the image. The scene's coordinates are the image's pixels, origin top left.
class AnnotatingImageView : public QGraphicsView
{
    Q_OBJECT
public:
    enum class ToolMode { None, Select, Annotate };
    // Numbered as the annotation tools are numbered in the editor.
    enum class AnnotationType { Oval = 0, Text = 1, Rectangle = 2, Arrow = 3 };

    explicit AnnotatingImageView(QWidget *parent = nullptr);

    // A new image: the annotations and the selection go.
    void setImage(const QImage &image);
    // The image as last set or cropped, without annotations.
    QImage image() const;
    QSize imageSize() const;
    // The image with its annotations drawn in, W x H, opaque.
    QImage renderedImage() const;

    ToolMode toolMode() const;
    void setToolMode(ToolMode mode);
    AnnotationType annotationType() const;
    void setAnnotationType(AnnotationType type);
    int strokeWidth() const;
    void setStrokeWidth(int width);
    QFont annotationFont() const;
    void setAnnotationFont(const QFont &font);

    // The area chosen in select mode, in image pixels; empty when none.
    QRect selection() const;
    // Crops the image and moves the annotations with it; returns the area kept, empty when there is no selection.
    QRect cropToSelection();
    void zoomImageToFit();
    qreal zoomFactor() const;
    // A point of the viewport in image coordinates.
    QPointF imagePoint(const QPoint &viewportPoint) const;

protected:
    // The image was replaced or cropped.
    virtual void imageDidChange() {}

    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void drawForeground(QPainter *painter, const QRectF &rect) override;

private:
    void beginAnnotation(const QPointF &point);
    void dragAnnotation(const QPointF &from, const QPointF &to);
    void addTextAnnotation(const QPointF &point);
    void clearSelection();
    QPen pen() const;

    QGraphicsPixmapItem *m_imageItem = nullptr;
    QImage m_image;
    ToolMode m_toolMode = ToolMode::None;
    AnnotationType m_annotationType = AnnotationType::Oval;
    int m_strokeWidth = 3;
    QFont m_font;
    QColor m_color = Qt::red;
    bool m_dragging = false;
    QPointF m_pressed;
    QGraphicsRectItem *m_selectionItem = nullptr;
    QGraphicsItem *m_drawnItem = nullptr;
};
