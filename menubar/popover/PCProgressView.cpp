/*
 * Draws the ring from m_applied, a snapshot taken at each setProgress, and from m_shownProgress,
 * the fraction drawn at this moment. setProgress clamps the value, takes a new snapshot, and hands
 * the target to animateTo. animateTo either jumps to the target or runs a QVariantAnimation from
 * the previous target. Each animation step only stores the value and asks m_frame for a repaint,
 * so repaints come at most once per frame interval.
 */
#include "menubar/popover/PCProgressView.h"

#include <QEasingCurve>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>

namespace {

// Core Animation's ease-in-ease-out curve.
QEasingCurve easeInEaseOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // Control points (0.42, 0) and (0.58, 1) give a slow start and a slow end.
    curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return curve;
}

}

PCProgressView::PCProgressView(QWidget *parent)
    : QWidget(parent),
      m_duration(static_cast<double>(0.4f)),
      m_progressLineWidth(3.0),
      m_progressLineColor(Qt::lightGray),
      m_backgroundLineWidth(6.0),
      m_backgroundLineColor(Qt::darkGray),
      m_animation(new QVariantAnimation(this)),
      m_frame(PacedCall::frameMilliseconds, [this] { update(); })
{
    m_animation->setEasingCurve(easeInEaseOut());
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_shownProgress = value.toDouble();
        m_frame.request();
    });
    // Interpolation can miss the end value by a rounding error.
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        m_shownProgress = m_animation->endValue().toDouble();
        m_frame.request();
    });
}

void PCProgressView::setProgress(double progress)
{
    setProgress(progress, false);
}

void PCProgressView::setProgress(double progress, bool animated)
{
    // For example, 1.3 becomes 1.0 and -0.2 becomes 0.
    m_progress = std::clamp(progress, 0.0, 1.0);
    m_applied = {circleRectForCurrentSize(), m_progressLineWidth, m_progressLineColor, m_backgroundLineWidth,
                 m_backgroundLineColor};
    m_laidOut = true;
    animateTo(m_progress, animated ? m_duration : 0.0);
    // This is set after animateTo, because animateTo reads the old value as its start.
    m_currentProgress = m_progress;
}

QRectF PCProgressView::circleRectForCurrentSize() const
{
    const double lineWidth = std::max(m_progressLineWidth, m_backgroundLineWidth);
    // Take a 100x80 widget with line widths 3 and 6: the radius is 40 - 6 = 34, and the square is
    // 68 wide with its corner at (16.5, 6.5).
    const double radius = std::min(width(), height()) * 0.5 - lineWidth;
    const QPointF centre(width() * 0.5, height() * 0.5);
    // Half a pixel puts odd-width strokes on pixel centres.
    return QRectF(centre.x() - radius + 0.5, centre.y() - radius + 0.5, 2 * radius, 2 * radius);
}

// Starts from the value the previous call ended on, so the ring moves on from where it stands.
void PCProgressView::animateTo(double target, double seconds)
{
    m_animation->stop();
    const int milliseconds = static_cast<int>(seconds * 1000);
    // When the call is not animated, or lasts under 1 ms after truncation, the target is drawn at
    // once.
    if (milliseconds <= 0) {
        m_shownProgress = target;
        update();
        return;
    }
    m_shownProgress = m_currentProgress;
    m_animation->setStartValue(m_currentProgress);
    m_animation->setEndValue(target);
    m_animation->setDuration(milliseconds);
    m_animation->start();
    update();
}

void PCProgressView::paintEvent(QPaintEvent *)
{
    // Nothing is drawn before the first setProgress, or when the widget is too small for a
    // positive radius.
    if (!m_laidOut || m_applied.circle.width() <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(m_applied.backgroundLineColor, m_applied.backgroundLineWidth, Qt::SolidLine, Qt::FlatCap));
    painter.drawEllipse(m_applied.circle);
    // QPainter measures angles in sixteenths of a degree, and a negative span runs clockwise. A
    // progress of 0.25 gives -1440, a quarter turn from twelve o'clock.
    const int span = static_cast<int>(-m_shownProgress * 360 * 16);
    // A span of less than a sixteenth of a degree draws no arc.
    if (span == 0)
        return;
    painter.setPen(QPen(m_applied.progressLineColor, m_applied.progressLineWidth, Qt::SolidLine, Qt::FlatCap));
    painter.drawArc(m_applied.circle, 90 * 16, span);
}
