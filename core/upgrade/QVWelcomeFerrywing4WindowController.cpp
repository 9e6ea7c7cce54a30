/*
 * Builds and shows the one-time welcome window of version 4: two half-transparent panels, each
 * with a heading, a text and its own row of buttons, above a Close button. welcomeFerrywing4 shows
 * the window only while the seen flag is unset, and it leaves creating the window to the caller's
 * factory. The buttons open the support site, run the cloud callback given to the constructor, or
 * open the cloud help page; all but Help also close the window.
 */
#include "core/upgrade/QVWelcomeFerrywing4WindowController.h"

#include "core/CoreSettings.h"
#include "core/CoreStrings.h"
#include "core/SecureDefaults.h"
#include "platform/plist/UserDefaults.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString cloudHelpPage = CoreStrings::productWebSite + QStringLiteral("/cloud/help/");

}

QVWelcomeFerrywing4WindowController::QVWelcomeFerrywing4WindowController(std::function<void()> cloud, QWidget *parent)
    : QWidget(parent, Qt::Window), m_cloud(std::move(cloud))
{
    setObjectName(QStringLiteral("QVFerrywing4Window"));
    setWindowTitle(QStringLiteral("Welcome to Ferrywing"));
    // Closing only hides the window and never deletes it, so the object stays with its creator or
    // parent.
    setAttribute(Qt::WA_DeleteOnClose, false);

    // Each button row sits in a plain widget so panel can place it as one item under its text;
    // zero margins align the buttons with the text.
    auto *leftButtons = new QWidget;
    auto *leftRow = new QHBoxLayout(leftButtons);
    leftRow->setContentsMargins(0, 0, 0, 0);
    leftRow->addWidget(button("learnMoreButton", QStringLiteral("Learn More"),
                              &QVWelcomeFerrywing4WindowController::learnMoreAction));
    // The stretch after the buttons keeps them at the left of their row.
    leftRow->addStretch(1);
    auto *rightButtons = new QWidget;
    auto *rightRow = new QHBoxLayout(rightButtons);
    rightRow->setContentsMargins(0, 0, 0, 0);
    rightRow->addWidget(button("cloudButton", QStringLiteral("Set Up Ferrywing Cloud"),
                               &QVWelcomeFerrywing4WindowController::cloudAction));
    rightRow->addWidget(button("helpButton", QStringLiteral("Help"),
                               &QVWelcomeFerrywing4WindowController::helpAction));
    rightRow->addStretch(1);

    QWidget *leftView = panel("leftView", QStringLiteral("Welcome to Ferrywing 4"),
                              QStringLiteral("Upload files, screenshots and text to your own servers and storage "
                                             "services and share the link at once. Drop files on the window that "
                                             "opens from the tray icon, open them with Ferrywing from your file "
                                             "manager, or use the global shortcuts or the command line."),
                              leftButtons);
    QWidget *rightView = panel("rightView", QStringLiteral("Ferrywing Cloud"),
                               QStringLiteral("No server of your own? Ferrywing Cloud keeps your uploads and their "
                                              "links for you, ready in a minute."),
                               rightButtons);

    auto *panels = new QHBoxLayout;
    panels->setSpacing(16);
    panels->addWidget(leftView);
    panels->addWidget(rightView);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    auto *close = button("closeButton", QStringLiteral("Close"), &QVWelcomeFerrywing4WindowController::closeAction);
    close->setDefault(true);
    bottom->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->addLayout(panels);
    layout->addLayout(bottom);
    // The size is fixed at 720×300; the 24-point side margins and the 16-point gap leave 720 - 48
    // - 16 = 656 points for the two panels.
    setFixedSize(720, 300);
}

// The button is created without a parent and gets one when a layout places it. Its clicked signal
// calls the given member with this window as context, so the connection ends with the window.
QPushButton *QVWelcomeFerrywing4WindowController::button(const char *name, const QString &title, Action action)
{
    auto *made = new QPushButton(title);
    made->setObjectName(QString::fromLatin1(name));
    connect(made, &QPushButton::clicked, this, action);
    return made;
}

// The object name doubles as the style-sheet selector, so the rule styles this panel only and not
// its child labels. WA_StyledBackground makes a plain QWidget paint that background.
QWidget *QVWelcomeFerrywing4WindowController::panel(const char *name, const QString &title, const QString &text,
                                                    QWidget *buttons)
{
    auto *view = new QWidget;
    view->setObjectName(QString::fromLatin1(name));
    view->setAttribute(Qt::WA_StyledBackground);
    // White rounded panels, half transparent over the window's own background.
    view->setStyleSheet(QStringLiteral("#%1 { background: rgba(255, 255, 255, 128); border-radius: 10px; }").arg(name));
    auto *heading = new QLabel(title);
    QFont font = heading->font();
    // The heading is 1.4 times the default size and bold; 13 points become 18.2.
    font.setPointSizeF(font.pointSizeF() * 1.4);
    font.setBold(true);
    heading->setFont(font);
    auto *body = new QLabel(text);
    body->setWordWrap(true);
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->addWidget(heading);
    // The body takes the stretch and aligns to the top, so extra height gathers under the text and
    // the buttons stay at the panel's bottom.
    layout->addWidget(body, 1, Qt::AlignTop);
    layout->addWidget(buttons);
    return view;
}

void QVWelcomeFerrywing4WindowController::welcomeFerrywing4(
    const std::function<QVWelcomeFerrywing4WindowController *()> &create)
{
    SecureDefaults &settings = SecureDefaults::shared();
    // Once the flag is set, every later call returns here.
    if (settings.value(CoreSettings::welcomeFerrywing4Seen))
        return;
    // The flag is stored and synchronised before the window exists, so the window counts as seen
    // even if the application ends while it is open.
    settings.setValue(CoreSettings::welcomeFerrywing4Seen, true);
    settings.defaults().synchronize();
    // create must return a live window, since it is shown without a check.
    QVWelcomeFerrywing4WindowController *window = create();
    window->show();
    window->raise();
    window->activateWindow();
}

void QVWelcomeFerrywing4WindowController::closeAction()
{
    close();
}

void QVWelcomeFerrywing4WindowController::learnMoreAction()
{
    QDesktopServices::openUrl(QUrl(CoreStrings::supportSite));
    close();
}

void QVWelcomeFerrywing4WindowController::cloudAction()
{
    // The callback runs while the window is still open; the window closes afterwards.
    m_cloud();
    close();
}

void QVWelcomeFerrywing4WindowController::helpAction()
{
    // Help opens the page and leaves the window open.
    QDesktopServices::openUrl(QUrl(cloudHelpPage));
}
