#pragma once

#include "menubar/popover/PacedCall.h"

#include <QColor>
#include <QRectF>
#include <QWidget>

class QVariantAnimation;

// A circular progress ring: a full background ring with the progress stroke on top, filled clockwise from twelve
// o'clock. Widths and colours take effect at the next setProgress, as does a change of the widget's size.
class PCProgressView : public QWidget
{
    Q_OBJECT
public:
    explicit PCProgressView(QWidget *parent = nullptr);

    void setProgress(double progress);
    void setProgress(double progress, bool animated);

    double progress() const { return m_progress; }
    // The value the last animation ends on.
    double currentProgress() const { return m_currentProgress; }
    // The value drawn at this moment.
    double shownProgress() const { return m_shownProgress; }

    double duration() const { return m_duration; }
    void setDuration(double seconds) { m_duration = seconds; }
    double progressLineWidth() const { return m_progressLineWidth; }
    void setProgressLineWidth(double width) { m_progressLineWidth = width; }
    QColor progressLineColor() const { return m_progressLineColor; }
    void setProgressLineColor(const QColor &color) { m_progressLineColor = color; }
    double backgroundLineWidth() const { return m_backgroundLineWidth; }
    void setBackgroundLineWidth(double width) { m_backgroundLineWidth = width; }
    QColor backgroundLineColor() const { return m_backgroundLineColor; }
    void setBackgroundLineColor(const QColor &color) { m_backgroundLineColor = color; }

    // The square of the ring's circle as last laid out; empty before the first setProgress.
    QRectF circleRect() const { return m_applied.circle; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // What the last setProgress laid out; property changes alone do not reach the screen.
    struct AppliedStyle
    {
        QRectF circle;
        double progressLineWidth = 0;
        QColor progressLineColor;
        double backgroundLineWidth = 0;
        QColor backgroundLineColor;
    };

    QRectF circleRectForCurrentSize() const;
    void animateTo(double target, double seconds);

    double m_progress = 0.0;
    double m_currentProgress = 0.0;
    double m_shownProgress = 0.0;
    double m_duration = 0.0;
    double m_progressLineWidth = 0.0;
    QColor m_progressLineColor;
    double m_backgroundLineWidth = 0.0;
    QColor m_backgroundLineColor;
    AppliedStyle m_applied;
    bool m_laidOut = false;
    QVariantAnimation *m_animation = nullptr;
    PacedCall m_frame;
};
