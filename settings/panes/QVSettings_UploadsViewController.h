#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

// The uploads pane: Markdown conversion, remote file names, link shortening, copying early, the file hash, asking
// for the connection and the drop zone. Every control writes its setting at once; the upload engine reads them.
class QVSettings_UploadsViewController : public QWidget
{
    Q_OBJECT
public:
    explicit QVSettings_UploadsViewController(QWidget *parent = nullptr);

    void saveMarkdown();
    void copyBeforeCompleteAction();
    void askForConnectionAction();
    void hashAction();
    void zoneAction();
    void saveZoneSize(int index);
    void saveZonePosition(int index);
    void saveRandomizeSelect(int mode);
    // Only 1 to 42 are stored; the label shows any value.
    void saveRandomPartSlider(int value);
    void saveUrlShortenerMatrix(int index);
    void saveEndpoint();
    void saveParameter();
    void saveMethod(int index);
    void openRandomPanel();
    void openShortenerPanel();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildFileNames();
    QWidget *buildShortener();
    QWidget *buildSwitches();
    QWidget *buildZone();
    QDialog *buildRandomizePanel();
    QDialog *buildShortenerPanel();
    QCheckBox *addSwitch(const char *name, const QString &title, const QString &accessibleName,
                         void (QVSettings_UploadsViewController::*action)());
    void awakeFromNib();
    void showShortener();
    void enableRandomOptions(int mode);
    void enableCustomShortener(bool enabled);

    QCheckBox *m_markdownSwitch = nullptr;
    QCheckBox *m_cpyBeforeCompleteSwitch = nullptr;
    QCheckBox *m_askForConnectionSwitch = nullptr;
    QCheckBox *m_hashSwitch = nullptr;
    QCheckBox *m_zoneSwitch = nullptr;
    QComboBox *m_randomizeSelect = nullptr;
    QComboBox *m_shortenerSelect = nullptr;
    QComboBox *m_shortenerMethod = nullptr;
    QComboBox *m_zoneSizeSelect = nullptr;
    QComboBox *m_zonePositionSelect = nullptr;
    QSlider *m_randomizeFilenamesLength = nullptr;
    QLabel *m_randomPartLength = nullptr;
    QPushButton *m_configureRandomButton = nullptr;
    QPushButton *m_configureButton = nullptr;
    QLineEdit *m_shortenerEndpoint = nullptr;
    QLineEdit *m_shortenerParameter = nullptr;
    QDialog *m_randomizePanel = nullptr;
    QDialog *m_shortenerPanel = nullptr;
};
