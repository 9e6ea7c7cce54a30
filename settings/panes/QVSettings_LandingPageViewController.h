#pragma once

#include "platform/base/NotificationCenter.h"
#include "platform/process/WebWindowsClient.h"

#include <QTimer>
#include <QWidget>

#include <vector>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QGraphicsOpacityEffect;
class QPropertyAnimation;
class QVSyncDriver;
class QPushButton;

// The landing-page pane: landing pages on or off, the default or the custom design, a preview of the design and
// the editor of the custom template with its live preview. The editor and the preview are windows of the
// web-windows program, which runs only while one of them is open.
class QVSettings_LandingPageViewController : public QWidget
{
    Q_OBJECT
public:
    // Ids of the pane's windows in the web-windows program.
    static const QString editPanel;
    static const QString previewPopover;
    static constexpr int previewDelayMs = 200;

    // A saved page is synced through sync, if there is one.
    explicit QVSettings_LandingPageViewController(QVSyncDriver *sync, QWidget *parent = nullptr);
    ~QVSettings_LandingPageViewController() override;

    // Action of the switch (fromSwitch) and of the design choice.
    void save(bool fromSwitch);
    void saveMultiSelect();
    void openEditPanel();
    void showPreviewPopover();
    void closeLandingPagePreviewPopover();
    void saveLandingPage(const QString &text);
    void textDidChange(const QString &text);
    void updatePreview(const QString &html);
    // The template with the sample values of a screenshot in place of its placeholders.
    static QString preparePreviewHTML(const QString &templateText);
    // Makes sure the Documents folder holds "Ferrywing-LandingPage.html" and shows it in the file manager.
    void editHTMLfile();

    WebWindowsClient &webWindows();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildOptions();
    QWidget *buildLinks();
    void restoreControls();
    void showOptions(bool shown, bool animated);
    void editPanelClosed();
    QString designTemplate() const;
    static QString previewFolder();
    static QString previewBaseUrl();
    static QString sampleImagePath();

    QCheckBox *m_landingPageSwitch = nullptr;
    QWidget *m_options = nullptr;
    QGraphicsOpacityEffect *m_optionsOpacity = nullptr;
    QPropertyAnimation *m_optionsAnimation = nullptr;
    QButtonGroup *m_landingPageDesign = nullptr;
    QPushButton *m_previewBtn = nullptr;
    QPushButton *m_editBtn = nullptr;
    QVSyncDriver *m_sync;
    WebWindowsClient m_webWindows;
    QTimer m_previewTimer;
    QString m_pendingPreview;
    std::vector<NotificationCenter::Observer> m_observers;
};
