#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QProgressBar;
class QToolButton;

// The small control window of a screen recording: record/stop, a new area (cancel while recording), the HQ, GIF and
// microphone options, the elapsed time and the converting state. The recorder drives it; closing it tells the
// controller.
class QVScreenRecordingWindow : public QWidget
{
    Q_OBJECT
public:
    QVScreenRecordingWindow();

    QToolButton *toggleRecordingButton() const { return m_toggleRecordingButton; }
    QToolButton *selectionButton() const { return m_selectionButton; }
    QToolButton *cancelRecordingButton() const { return m_cancelRecordingButton; }
    QCheckBox *recordHQ() const { return m_recordHQ; }
    QCheckBox *convertToGIF() const { return m_convertToGIF; }
    QCheckBox *recordMicrophone() const { return m_recordMicrophone; }
    QLabel *secondsLabel() const { return m_secondsLabel; }
    QLabel *convertingLabel() const { return m_convertingLabel; }
    QProgressBar *progress() const { return m_progress; }

    // The record button's two faces; cancelling is offered in place of choosing a new area.
    void showRecording(bool recording);
    // The converting label and the busy indicator.
    void showConverting(bool converting);

signals:
    void closing();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QToolButton *m_toggleRecordingButton;
    QToolButton *m_selectionButton;
    QToolButton *m_cancelRecordingButton;
    QCheckBox *m_recordHQ;
    QCheckBox *m_convertToGIF;
    QCheckBox *m_recordMicrophone;
    QLabel *m_secondsLabel;
    QLabel *m_convertingLabel;
    QProgressBar *m_progress;
};
