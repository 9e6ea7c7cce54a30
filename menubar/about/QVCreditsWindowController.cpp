#include "menubar/about/QVCreditsWindowController.h"

#include "core/CoreStrings.h"
#include "core/app/BuildVersion.h"
#include "platform/files/FileLocations.h"
#include "platform/base/Log.h"
#include "settings/Credits.h"

#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

const QString programName = QStringLiteral("Ferrywing for Linux");
const QString copyrightLine = QStringLiteral("Copyright © 2026 Quorvo. All rights reserved.");

// Labels are centred and selectable by mouse, so the version text can be copied.
QLabel *label(const char *name, const QString &text, QWidget *parent)
{
    auto *field = new QLabel(text, parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setAlignment(Qt::AlignHCenter);
    field->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return field;
}

QPushButton *button(const char *name, const QString &title, QWidget *parent)
{
    auto *control = new QPushButton(title, parent);
    control->setObjectName(QString::fromLatin1(name));
    return control;
}

}

// Qt::Window makes this a top-level window even when it has a parent.
QVCreditsWindowController::QVCreditsWindowController(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("QVCreditsWindow"));
    setWindowTitle(QStringLiteral("About Ferrywing"));
    auto *infoView = new QFrame(this);
    infoView->setObjectName(QStringLiteral("infoView"));
    // The selector matches the frame's object name, so the border and background stay on the frame
    // and do not pass down to its labels.
    infoView->setStyleSheet(QStringLiteral("#infoView { background: white; border: 1px solid grey; }"));
    m_appName = label("appName", programName, infoView);
    QFont bold = m_appName->font();
    bold.setBold(true);
    // The font grows to 1.3 times its size, e.g. 10 pt becomes 13 pt.
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    m_appName->setFont(bold);
    m_appVersion = label("appVersion",
                         QStringLiteral("Version %1 (Build %2)").arg(BuildVersion::shortVersion(), BuildVersion::build()),
                         infoView);
    m_appCopyright = label("appCopyright", copyrightLine, infoView);
    auto *info = new QVBoxLayout(infoView);
    for (QLabel *field : {m_appName, m_appVersion, m_appCopyright})
        info->addWidget(field);

    m_creditsTextView = new QTextBrowser(this);
    m_creditsTextView->setObjectName(QStringLiteral("creditsTextView"));
    // Links in the credits open in the desktop's browser instead of inside the view.
    m_creditsTextView->setOpenExternalLinks(true);
    m_creditsTextView->setHtml(Credits::html());

    // The title comes out as "Go to Website".
    QPushButton *website = button("visitWebsiteButton", QStringLiteral("%1 Website").arg(QStringLiteral("Go to")), this);
    m_acknowledgementsButton = button("acknowledgementsButton", QStringLiteral("Acknowledgements"), this);
    QPushButton *support = button("supportProfileButton", QStringLiteral("Support Profile"), this);
    support->setToolTip(QStringLiteral("Opens the folder of the log files"));
    connect(website, &QPushButton::clicked, this, &QVCreditsWindowController::visitWebsite);
    connect(m_acknowledgementsButton, &QPushButton::clicked, this, &QVCreditsWindowController::showAcknowledgements);
    connect(support, &QPushButton::clicked, this, &QVCreditsWindowController::supportProfile);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(website);
    buttons->addWidget(m_acknowledgementsButton);
    buttons->addWidget(support);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(infoView);
    // Stretch 1 gives the credits view all the extra height when the window grows.
    layout->addWidget(m_creditsTextView, 1);
    layout->addLayout(buttons);
    resize(440, 420);
}

QString QVCreditsWindowController::appName() const
{
    return m_appName->text();
}

QString QVCreditsWindowController::appVersion() const
{
    return m_appVersion->text();
}

QString QVCreditsWindowController::appCopyright() const
{
    return m_appCopyright->text();
}

QUrl QVCreditsWindowController::appWebsiteURL() const
{
    return m_appWebsiteURL;
}

void QVCreditsWindowController::setAppWebsiteURL(const QUrl &url)
{
    m_appWebsiteURL = url;
}

QString QVCreditsWindowController::acknowledgementsPath() const
{
    return m_acknowledgementsPath;
}

void QVCreditsWindowController::setAcknowledgementsPath(const QString &path)
{
    m_acknowledgementsPath = path;
    m_acknowledgementsButton->setVisible(!path.isEmpty());
}

void QVCreditsWindowController::visitWebsite()
{
    if (m_appWebsiteURL.isEmpty()) {
        FW_LOG_INFO(QStringLiteral("Error: please set the appWebsiteURL property on the about window"));
        return;
    }
    QDesktopServices::openUrl(m_appWebsiteURL);
}

void QVCreditsWindowController::showAcknowledgements()
{
    // The button is visible from construction, before showWindow sets a path, so a click that
    // early lands here.
    if (m_acknowledgementsPath.isEmpty()) {
        FW_LOG_INFO(QStringLiteral("Error: couldn't load the acknowledgements file"));
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(m_acknowledgementsPath));
}

void QVCreditsWindowController::supportProfile()
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(FileLocations::logDirectory()));
}

void QVCreditsWindowController::showWindow()
{
    // Writes the acknowledgements file anew on each showing and stores its path; the path also
    // decides whether the button shows.
    setAcknowledgementsPath(Credits::writeToTemporaryFile());
    setAppWebsiteURL(QUrl(CoreStrings::productWebSite));
    show();
    // raise and activateWindow bring an already open window to the front; show alone would leave
    // it behind other windows.
    raise();
    activateWindow();
}
