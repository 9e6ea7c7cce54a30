/*
 * Builds the recording control window as a single row of three tool buttons, three option check
 * boxes and the status widgets, and hands each out through accessors for the recorder to wire up.
 * The record button's icon is painted here rather than taken from the style, so it can switch
 * between a red dot and a dark square whenever showRecording flips. The window starts idle: not
 * recording, not converting, with the elapsed time hidden, and its size is fixed once from the
 * layout. Closing it only emits closing and accepts; the controller decides what follows.
 */
#include "capture/ScreenRecording/QVScreenRecordingWindow.h"

#include "capture/ScreenRecording/RecordingStrings.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QStyle>
#include <QToolButton>

namespace {

// Also sizes the other two buttons' icons at three quarters of it, 24 pixels.
constexpr int iconSize = 32;
const QColor recordRed(220, 40, 40);

// The record face: a red dot; the stop face: a dark square.
QIcon recordIcon(bool recording)
{
    QPixmap pixmap(iconSize, iconSize);
    // Transparent, so only the shape shows over the button's own background.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(recording ? QColor(50, 50, 50) : recordRed);
    // The shape takes the middle 60% of the square: 19.2 pixels, inset 6.4 pixels on each side, so
    // the face keeps a margin inside the button.
    const QRectF shape(iconSize * 0.2, iconSize * 0.2, iconSize * 0.6, iconSize * 0.6);
    if (recording)
        painter.drawRoundedRect(shape, 3, 3);
    else
        painter.drawEllipse(shape);
    return QIcon(pixmap);
}

// Made without a parent; adding it to the layout installed on the window reparents it, and the
// window then owns it.
QCheckBox *option(const QString &text, const char *name, const QString &tooltip)
{
    auto *box = new QCheckBox(text);
    box->setObjectName(QLatin1String(name));
    box->setToolTip(tooltip);
    return box;
}

}

// A top-level window kept above the others, asking for a close button; every child is created
// parentless and reparented by the layout below.
QVScreenRecordingWindow::QVScreenRecordingWindow()
    : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint),
      m_toggleRecordingButton(new QToolButton), m_selectionButton(new QToolButton),
      m_cancelRecordingButton(new QToolButton),
      m_recordHQ(option(QStringLiteral("HQ"), "recordHQ", RecordingStrings::hdTooltip)),
      m_convertToGIF(option(QStringLiteral("GIF"), "convertToGIF", RecordingStrings::gifTooltip)),
      m_recordMicrophone(option(QStringLiteral("Mic"), "recordMicrophone", RecordingStrings::micTooltip)),
      m_secondsLabel(new QLabel), m_convertingLabel(new QLabel(RecordingStrings::convertingText)),
      m_progress(new QProgressBar)
{
    setObjectName(QStringLiteral("QVScreenRecordingWindow"));
    setWindowTitle(RecordingStrings::windowTitle);
    m_toggleRecordingButton->setObjectName(QStringLiteral("toggleRecordingButton"));
    m_toggleRecordingButton->setToolTip(RecordingStrings::recordTooltip);
    m_toggleRecordingButton->setIconSize(QSize(iconSize, iconSize));
    m_selectionButton->setObjectName(QStringLiteral("selectionButton"));
    m_selectionButton->setToolTip(RecordingStrings::selectionTooltip);
    // The maximise icon stands for choosing a new area.
    m_selectionButton->setIcon(style()->standardIcon(QStyle::SP_TitleBarMaxButton));
    m_selectionButton->setIconSize(QSize(iconSize * 3 / 4, iconSize * 3 / 4));
    m_cancelRecordingButton->setObjectName(QStringLiteral("cancelRecordingButton"));
    m_cancelRecordingButton->setToolTip(RecordingStrings::cancelRecording);
    m_cancelRecordingButton->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    m_cancelRecordingButton->setIconSize(QSize(iconSize * 3 / 4, iconSize * 3 / 4));
    m_secondsLabel->setObjectName(QStringLiteral("secondsLabel"));
    m_secondsLabel->setMinimumWidth(40);
    // Clicks on the elapsed time pass through to the window rather than being taken by the label.
    m_secondsLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_convertingLabel->setObjectName(QStringLiteral("convertingLabel"));
    m_progress->setObjectName(QStringLiteral("progress"));
    // A range of 0 to 0 makes the bar a busy indicator with no fraction.
    m_progress->setRange(0, 0);
    m_progress->setMaximumWidth(60);
    m_progress->setTextVisible(false);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->addWidget(m_toggleRecordingButton);
    layout->addWidget(m_selectionButton);
    layout->addWidget(m_cancelRecordingButton);
    layout->addWidget(m_recordHQ);
    layout->addWidget(m_convertToGIF);
    layout->addWidget(m_recordMicrophone);
    // The stretch pushes the time, the converting label and the busy indicator to the right edge.
    layout->addStretch();
    layout->addWidget(m_secondsLabel);
    layout->addWidget(m_convertingLabel);
    layout->addWidget(m_progress);
    // Together these set the idle faces: record dot, selection shown, cancel hidden, converting
    // widgets hidden.
    showRecording(false);
    showConverting(false);
    // Hidden at start; nothing in this file shows it again.
    m_secondsLabel->hide();
    // The layout's size, but at least 360 wide: a hint of 300 by 40 becomes 360 by 40.
    setFixedSize(sizeHint().expandedTo(QSize(360, 0)));
}

void QVScreenRecordingWindow::showRecording(bool recording)
{
    m_toggleRecordingButton->setIcon(recordIcon(recording));
    m_selectionButton->setVisible(!recording);
    m_cancelRecordingButton->setVisible(recording);
}

void QVScreenRecordingWindow::showConverting(bool converting)
{
    m_convertingLabel->setVisible(converting);
    m_progress->setVisible(converting);
}

void QVScreenRecordingWindow::closeEvent(QCloseEvent *event)
{
    // Emitted before accepting, so the controller can stop the recording while the window still
    // exists; it deletes the window only later.
    emit closing();
    event->accept();
}
