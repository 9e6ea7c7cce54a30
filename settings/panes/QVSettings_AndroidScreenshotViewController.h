#pragma once

#include <QWidget>

class ShortcutRecorder;

// The mirroring pane: the shortcuts for a screenshot of a connected Android or iOS device.
class QVSettings_AndroidScreenshotViewController : public QWidget
{
    Q_OBJECT
public:
    explicit QVSettings_AndroidScreenshotViewController(QWidget *parent = nullptr);

    void userGuideAction();

private:
    ShortcutRecorder *m_captureAndroid = nullptr;
    ShortcutRecorder *m_captureiOS = nullptr;
};
