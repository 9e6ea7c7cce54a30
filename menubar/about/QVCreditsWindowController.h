#pragma once

#include "core/app/QVWindowController.h"

#include <QUrl>
#include <QWidget>

class QLabel;
class QPushButton;
class QTextBrowser;

// The About window: which program and version runs, the credits, and buttons to the product's web site, the
// acknowledgements document and the folder of the log files (the support profile).
class QVCreditsWindowController : public QWidget, public QVWindowController
{
    Q_OBJECT
public:
    explicit QVCreditsWindowController(QWidget *parent = nullptr);

    QString appName() const;
    QString appVersion() const;
    QString appCopyright() const;
    QUrl appWebsiteURL() const;
    void setAppWebsiteURL(const QUrl &url);
    QString acknowledgementsPath() const;
    // An empty path removes the acknowledgements button.
    void setAcknowledgementsPath(const QString &path);

    void visitWebsite();
    void showAcknowledgements();
    void supportProfile();

    void showWindow() override;

private:
    QLabel *m_appName = nullptr;
    QLabel *m_appVersion = nullptr;
    QLabel *m_appCopyright = nullptr;
    QTextBrowser *m_creditsTextView = nullptr;
    QPushButton *m_acknowledgementsButton = nullptr;
    QUrl m_appWebsiteURL;
    QString m_acknowledgementsPath;
};
