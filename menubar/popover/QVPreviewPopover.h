#pragma once

#include <QPixmap>
#include <QWidget>

class QLabel;
class QPainterPath;

// The bubble that shows a larger thumbnail beside the view it belongs to: grey, with a thin border and an arrow
// pointing at the anchor. It never takes the focus, so the window under it stays active.
class QVPreviewPopover : public QWidget
{
    Q_OBJECT
public:
    // Left: to the left of the anchor, centred on it. LeftBottom: to the left, hanging down from it.
    enum class Position { Left = 0, LeftBottom = 5 };

    static constexpr int arrowHeight = 10;
    static constexpr int arrowWidth = 11;
    static constexpr int borderWidth = 1;
    static constexpr int imageInset = 10;

    // contentSize is the container's; the image is fitted into it less the inset on either side.
    QVPreviewPopover(const QPixmap &image, QSize contentSize, QWidget *owner);

    QSize contentSize() const { return m_contentSize; }
    QLabel *imageView() const { return m_imageView; }

    void showAt(QPoint anchor, Position position);
    // Where the bubble goes for an anchor, kept inside the available screen area.
    static QRect frameFor(QPoint anchor, QSize contentSize, Position position, const QRect &available);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The outline, moved in by inset on every side (half the border width puts the border inside the mask).
    QPainterPath bubble(double inset = 0.0) const;

    QSize m_contentSize;
    QLabel *m_imageView;
    int m_arrowY = 0;
};
