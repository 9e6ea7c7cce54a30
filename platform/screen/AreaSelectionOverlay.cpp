#include "platform/screen/AreaSelectionOverlay.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QRegion>
#include <QScreen>

namespace {

const QColor idleShade(0, 0, 0, 128);
const QColor bandShade(0, 0, 0, 178);
constexpr int borderWidth = 2;
constexpr int helpMargin = 40;
constexpr int helpRaise = 25;
constexpr int helpPixelSize = 52;

// No program can place a window or see the screen on Wayland: the overlay fills its screen as the compositor's
// full-screen window, over the live screen instead of a still picture of it.
bool onWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

}

AreaSelectionOverlay::AreaSelectionOverlay(QScreen *screen, const QString &helpText)
    : StillScreenOverlay(onWayland() ? QPixmap() : screen->grabWindow(0), screen->geometry(), Qt::Tool),
      m_screen(screen), m_helpText(helpText)
{
    if (onWayland())
        setAttribute(Qt::WA_TranslucentBackground);
}

void AreaSelectionOverlay::start(bool takeKeyboard)
{
    m_takeKeyboard = takeKeyboard;
    if (!onWayland()) {
        StillScreenOverlay::start();
        return;
    }
    setScreen(m_screen);
    showFullScreen();
    activateWindow();
}

void AreaSelectionOverlay::removeHelpText()
{
    m_helpText.clear();
    update();
}

void AreaSelectionOverlay::frameArea(const QRect &area)
{
    // A full-screen window there would hide the recording window, and clicks cannot pass it.
    if (onWayland()) {
        close();
        return;
    }
    setSelection(area);
    if (m_keyboardTaken)
        releaseKeyboard();
    m_keyboardTaken = false;
    m_takeKeyboard = false;
    setWindowFlag(Qt::WindowTransparentForInput);
    setMask(QRegion(rect()).subtracted(QRegion(area)));
    show();
    update();
}

void AreaSelectionOverlay::paintEvent(QPaintEvent *)
{
    // The keyboard can only be grabbed once the window is viewable, which it is by its first paint.
    if (m_takeKeyboard && !m_keyboardTaken && !onWayland()) {
        grabKeyboard();
        m_keyboardTaken = true;
    }
    QPainter painter(this);
    painter.drawPixmap(rect(), stillPicture());
    if (selection().isEmpty())
        painter.fillRect(rect(), idleShade);
    else
        paintFrame(painter);
    if (m_helpText.isEmpty())
        return;
    QFont font = painter.font();
    font.setPixelSize(helpPixelSize);
    font.setWeight(QFont::Thin);
    painter.setFont(font);
    painter.setPen(Qt::white);
    // Centred, wrapped to the screen's width, its last line ending just above the middle.
    const int flags = Qt::AlignHCenter | Qt::AlignBottom | Qt::TextWordWrap;
    const QRect bounds = painter.boundingRect(QRect(helpMargin, 0, width() - 2 * helpMargin, height()), flags,
                                              m_helpText);
    painter.drawText(QRect(helpMargin, height() / 2 - helpRaise - bounds.height(), width() - 2 * helpMargin,
                           bounds.height()),
                     flags, m_helpText);
}

// Darker bands around the area, a white border just outside it, and the area itself left as it is.
void AreaSelectionOverlay::paintFrame(QPainter &painter) const
{
    const QRect s = selection();
    const int w = width();
    const int h = height();
    const int right = s.x() + s.width();
    const int bottom = s.y() + s.height();
    painter.fillRect(QRect(0, 0, w, s.y()), bandShade);
    painter.fillRect(QRect(0, bottom, w, h - bottom), bandShade);
    painter.fillRect(QRect(0, s.y() - 2 * borderWidth, s.x(), s.height() + 4 * borderWidth), bandShade);
    painter.fillRect(QRect(right, s.y() - 2 * borderWidth, w - right, s.height() + 4 * borderWidth), bandShade);
    painter.fillRect(QRect(s.x(), s.y() - borderWidth, s.width(), borderWidth), Qt::white);
    painter.fillRect(QRect(s.x(), bottom, s.width(), borderWidth), Qt::white);
    painter.fillRect(QRect(s.x() - borderWidth, s.y() - borderWidth, borderWidth, s.height() + 2 * borderWidth),
                     Qt::white);
    painter.fillRect(QRect(right, s.y() - borderWidth, borderWidth, s.height() + 2 * borderWidth), Qt::white);
    const qreal ratio = stillPicture().devicePixelRatio();
    painter.drawPixmap(s, stillPicture(), QRectF(QPointF(s.topLeft()) * ratio, QSizeF(s.size()) * ratio));
}

void AreaSelectionOverlay::dragStarted()
{
    emit pressed();
}

void AreaSelectionOverlay::dragEnded(const QRect &area)
{
    emit selected(area);
}

void AreaSelectionOverlay::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        emit escapePressed();
    else
        QWidget::keyPressEvent(event);
}
