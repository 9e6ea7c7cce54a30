#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class SettingsFollowers;
class ShortcutRecorder;

// The screenshot pane: the screenshot shortcuts, the annotation application, the image format and downscaling, and
// the watch that uploads the screenshots the desktop's own tools save into a folder.
class QVSettings_ScreenshotsViewController : public QWidget
{
    Q_OBJECT
public:
    explicit QVSettings_ScreenshotsViewController(SettingsFollowers &followers, QWidget *parent = nullptr);

    // The watch switch and the remove checkbox: stores both and starts or stops the watch.
    void save();
    // Chooses the watched folder in a folder dialog, while the watch is on.
    void screenshotsFolder();
    void downscaleAction();
    void annotateSwitchAction(int index);
    void formatSwitchAction(int index);

private:
    QWidget *buildShortcuts();
    QWidget *buildCapture();
    QWidget *buildWatch();
    void fillAnnotateSwitch(qint64 annotateApp, const QString &desktopEntry);
    void awakeFromNib();
    void restoreFolder();
    void folderChosen(const QString &path);
    void showFolder(const QString &path);
    void showWatchedFolder();

    SettingsFollowers &m_followers;
    ShortcutRecorder *m_captureScreen = nullptr;
    ShortcutRecorder *m_captureSelection = nullptr;
    ShortcutRecorder *m_captureAnnotate = nullptr;
    QComboBox *m_annotateSwitch = nullptr;
    QComboBox *m_formatSwitch = nullptr;
    QCheckBox *m_downscaleBtn = nullptr;
    QCheckBox *m_uploadScreenshots = nullptr;
    QCheckBox *m_removeScreenshot = nullptr;
    QPushButton *m_screenshotDirectory = nullptr;
    QLabel *m_screenshotDirectoryLabel = nullptr;
    QPushButton *m_browseButton = nullptr;
    QLabel *m_pathMissing = nullptr;
};
