/*
 * Builds the sync pane from three stacked parts, a sign-in form, a signed-in row and the sync
 * options, and binds them to the given sync driver. After the constructor lays these out,
 * awakeFromNib restores the interval and the two switches from the driver's client. It also hooks
 * the driver's status and sign-out signals and shows whichever account view fits. Sign-in and the
 * user lookup reply through callbacks that hold a guarded pointer to the pane, so replies that
 * arrive after it is destroyed are dropped. The options write through the driver's client or its
 * secure defaults, and only on user action.
 */
#include "settings/panes/QVSettings_SyncViewController.h"

#include "core/CoreStrings.h"
#include "core/SecureDefaults.h"
#include "core/sync/QVSyncDriver.h"
#include "core/sync/SyncSettings.h"
#include "core/sync/SyncSignIn.h"
#include "core/sync/SyncStrings.h"
#include "platform/plist/UserDefaults.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Opened by the sign-up and learn-more buttons of the sign-in form.
const QString signUpPage = CoreStrings::productWebSite + QStringLiteral("/sync/");
const QString learnMorePage = CoreStrings::supportSite + QStringLiteral("sync/");
constexpr int presetInterval = 1;  // 60 seconds, what the driver uses while none is stored

// Creates a named push button owned by parent; the Latin-1 name lets the button be found by object
// name.
QPushButton *button(const char *name, const QString &title, QWidget *parent)
{
    auto *pushButton = new QPushButton(title, parent);
    pushButton->setObjectName(QString::fromLatin1(name));
    return pushButton;
}

}

QVSettings_SyncViewController::QVSettings_SyncViewController(QVSyncDriver &driver, QWidget *parent)
    : QWidget(parent), m_driver(driver)
{
    setObjectName(QStringLiteral("QVSettings_SyncViewController"));
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("<b>Ferrywing Sync</b> keeps the upload history of your machines alike."),
                             this);
    title->setWordWrap(true);
    layout->addWidget(title);
    // Both account views go into the layout, and showSignedIn in awakeFromNib hides one of them.
    m_loginView = buildLoginView();
    m_loggedInView = buildLoggedInView();
    layout->addWidget(m_loginView);
    layout->addWidget(m_loggedInView);
    layout->addWidget(buildOptions());
    layout->addStretch();
    // Runs after every widget exists, because it reads and sets all of them.
    awakeFromNib();
}

QWidget *QVSettings_SyncViewController::buildLoginView()
{
    auto *view = new QWidget(this);
    view->setObjectName(QStringLiteral("loginView"));
    auto *form = new QFormLayout(view);
    m_emailAddress = new QLineEdit(view);
    m_emailAddress->setObjectName(QStringLiteral("emailAddress"));
    m_emailAddress->setPlaceholderText(QStringLiteral("E-mail address"));
    m_password = new QLineEdit(view);
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("E-mail:"), m_emailAddress);
    form->addRow(QStringLiteral("Password:"), m_password);

    auto *buttons = new QHBoxLayout;
    m_signInBtn = button("signInBtn", QStringLiteral("Sign In"), view);
    // As the default button it is pressed by Enter in the form, and the password field's return
    // signal below also signs in.
    m_signInBtn->setDefault(true);
    m_loadingIndicator = new QProgressBar(view);
    m_loadingIndicator->setObjectName(QStringLiteral("loadingIndicator"));
    // A range of 0 to 0 turns the bar into an indeterminate busy indicator.
    m_loadingIndicator->setRange(0, 0);
    m_loadingIndicator->setMaximumWidth(80);
    QPushButton *signUp = button("signUpBtn", QStringLiteral("Create an Account"), view);
    QPushButton *learnMore = button("learnMoreBtn", QStringLiteral("Learn More"), view);
    buttons->addWidget(m_signInBtn);
    buttons->addWidget(m_loadingIndicator);
    buttons->addStretch();
    buttons->addWidget(signUp);
    buttons->addWidget(learnMore);
    form->addRow(buttons);
    m_statusMessage = new QLabel(view);
    m_statusMessage->setObjectName(QStringLiteral("statusMessage"));
    m_statusMessage->setWordWrap(true);
    form->addRow(m_statusMessage);

    connect(m_signInBtn, &QPushButton::clicked, this, &QVSettings_SyncViewController::signInBtn);
    connect(m_password, &QLineEdit::returnPressed, this, &QVSettings_SyncViewController::signInBtn);
    connect(signUp, &QPushButton::clicked, this, &QVSettings_SyncViewController::signUpBtn);
    connect(learnMore, &QPushButton::clicked, this, &QVSettings_SyncViewController::learnMoreBtn);
    return view;
}

QWidget *QVSettings_SyncViewController::buildLoggedInView()
{
    auto *view = new QWidget(this);
    view->setObjectName(QStringLiteral("loggedInView"));
    auto *row = new QHBoxLayout(view);
    row->addWidget(new QLabel(QStringLiteral("Signed in as"), view));
    m_loggedInEmailAddress = new QLabel(view);
    m_loggedInEmailAddress->setObjectName(QStringLiteral("loggedInEmailAddress"));
    // Selectable so the address can be copied, but not editable.
    m_loggedInEmailAddress->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(m_loggedInEmailAddress, 1);
    QPushButton *signOut = button("signOutBtn", QStringLiteral("Sign Out"), view);
    row->addWidget(signOut);
    connect(signOut, &QPushButton::clicked, this, &QVSettings_SyncViewController::signOutBtn);
    return view;
}

QWidget *QVSettings_SyncViewController::buildOptions()
{
    auto *view = new QWidget(this);
    auto *form = new QFormLayout(view);
    m_syncInterval = new QComboBox(view);
    m_syncInterval->setObjectName(QStringLiteral("syncInterval"));
    m_syncInterval->addItems({QStringLiteral("Every 30 seconds"), QStringLiteral("Every minute"),
                              QStringLiteral("Every 5 minutes"), QStringLiteral("Every 15 minutes"),
                              QStringLiteral("Every 30 minutes")});
    // Preselects the one-minute item. awakeFromNib moves it only if the stored interval matches an
    // item.
    m_syncInterval->setCurrentIndex(presetInterval);
    form->addRow(QStringLiteral("Synchronize:"), m_syncInterval);
    m_syncLandingPage = new QCheckBox(QStringLiteral("Synchronize the custom landing page"), view);
    m_syncLandingPage->setObjectName(QStringLiteral("syncLandingPage"));
    m_syncPreviewImages = new QCheckBox(QStringLiteral("Synchronize preview images"), view);
    m_syncPreviewImages->setObjectName(QStringLiteral("syncPreviewImages"));
    form->addRow(QString(), m_syncLandingPage);
    form->addRow(QString(), m_syncPreviewImages);
    m_syncStatus = new QLabel(view);
    m_syncStatus->setObjectName(QStringLiteral("syncStatus"));
    m_syncStatusDate = new QLabel(view);
    m_syncStatusDate->setObjectName(QStringLiteral("syncStatusDate"));
    auto *status = new QHBoxLayout;
    status->addWidget(m_syncStatus, 1);
    status->addWidget(m_syncStatusDate);
    form->addRow(QStringLiteral("Status:"), status);

    // activated fires only on a user choice, not on setCurrentIndex, so restoring the index in
    // awakeFromNib does not write the interval back. The same holds for clicked on the two boxes
    // below.
    connect(m_syncInterval, &QComboBox::activated, this, &QVSettings_SyncViewController::syncIntervalChanged);
    connect(m_syncLandingPage, &QCheckBox::clicked, this, &QVSettings_SyncViewController::save);
    connect(m_syncPreviewImages, &QCheckBox::clicked, this, &QVSettings_SyncViewController::savePreviewImages);
    return view;
}

void QVSettings_SyncViewController::awakeFromNib()
{
    m_loadingIndicator->hide();
    m_statusMessage->clear();
    m_emailAddress->setEnabled(true);
    m_password->setEnabled(true);
    // The stored seconds are matched against the intervals table. A value such as 120 matches no
    // item, so the combo stays on the preset.
    const qint64 seconds = m_driver.client().context().secureDefaults.value(SyncSettings::syncInterval);
    for (int item = 0; item < int(std::size(intervals)); ++item) {
        if (intervals[item] == seconds)
            m_syncInterval->setCurrentIndex(item);
    }
    // UniqueConnection keeps status updates from arriving twice if this connection is made again.
    connect(&m_driver, &QVSyncDriver::syncStatusChanged, this, &QVSettings_SyncViewController::syncStatusUpdate,
            Qt::UniqueConnection);
    // Shows the driver's current status now instead of waiting for its next change.
    syncStatusUpdate(m_driver.syncStatus());
    showSignedIn(m_driver.client().isSignedIn());
    // A signed-in client fetches the address for the signed-in row. Otherwise the logged-out
    // message appears only if the driver reports that the session ended.
    if (m_driver.client().isSignedIn())
        reloadUserData();
    else if (m_driver.sessionEnded())
        showLoggedOut();
    connect(&m_driver, &QVSyncDriver::signedOutByService, this, &QVSettings_SyncViewController::showLoggedOut);
    m_syncLandingPage->setChecked(m_driver.client().isLandingPageSynced());
    m_syncPreviewImages->setChecked(m_driver.client().syncPreviewImages());
}

void QVSettings_SyncViewController::showSignedIn(bool signedIn)
{
    m_loginView->setVisible(!signedIn);
    m_loggedInView->setVisible(signedIn);
}

void QVSettings_SyncViewController::setBusy(bool busy)
{
    m_loadingIndicator->setVisible(busy);
    m_signInBtn->setEnabled(!busy);
    m_emailAddress->setEnabled(!busy);
    m_password->setEnabled(!busy);
}

void QVSettings_SyncViewController::syncStatusUpdate(const QVariantMap &status)
{
    // An update without a message leaves both labels as they were, including the date.
    if (!status.contains(SyncStrings::statusMessage))
        return;
    m_syncStatus->setText(status.value(SyncStrings::statusMessage).toString());
    const QDateTime date = status.value(SyncStrings::statusDate).toDateTime();
    // The date and the time are each formatted in the short form of the user's locale and joined
    // by a space.
    m_syncStatusDate->setText(QLocale().toString(date.date(), QLocale::ShortFormat) + QLatin1Char(' ')
                              + QLocale().toString(date.time(), QLocale::ShortFormat));
}

void QVSettings_SyncViewController::reloadUserData()
{
    // The guard turns null if the pane is destroyed before the reply arrives, and the callback
    // then does nothing. Any error reply is treated as a lost session.
    m_driver.client().getUser([guard = QPointer(this)](const QVSync::Reply &reply) {
        if (!guard)
            return;
        if (reply.error) {
            guard->showLoggedOut();
            return;
        }
        guard->m_loggedInEmailAddress->setText(reply.body.value(SyncStrings::email).toString());
    });
}

void QVSettings_SyncViewController::showLoggedOut()
{
    showSignedIn(false);
    m_emailAddress->setEnabled(true);
    m_password->setEnabled(true);
    m_statusMessage->setText(QStringLiteral("You have been logged out."));
}

void QVSettings_SyncViewController::signInBtn()
{
    // Read before setBusy disables the fields.
    const QString email = m_emailAddress->text();
    const QString password = m_password->text();
    m_statusMessage->clear();
    setBusy(true);
    // The guarded callback calls setBusy(false) first on every outcome, so the form is usable
    // again whatever the result.
    SyncSignIn::signIn(m_driver, email, password, [guard = QPointer(this)](SyncSignIn::Outcome outcome) {
        if (!guard)
            return;
        guard->setBusy(false);
        switch (outcome) {
        case SyncSignIn::Outcome::Failed:
            guard->m_statusMessage->setText(
                QStringLiteral("Unable to log in: Invalid credentials or service temporarily unavailable."));
            break;
        case SyncSignIn::Outcome::NoToken:
            guard->m_statusMessage->setText(QStringLiteral("Unable to log in: Invalid credentials."));
            break;
        case SyncSignIn::Outcome::SignedIn:
            guard->showSignedIn(true);
            // Once signed in, the credentials are cleared so the password does not stay in the
            // hidden form.
            guard->m_emailAddress->clear();
            guard->m_password->clear();
            guard->reloadUserData();
            break;
        }
    });
}

void QVSettings_SyncViewController::signOutBtn()
{
    SyncSignIn::signOut(m_driver);
    m_loggedInEmailAddress->clear();
    // Unlike showLoggedOut, this sets no message, because the user asked to sign out.
    showSignedIn(false);
}

void QVSettings_SyncViewController::signUpBtn()
{
    QDesktopServices::openUrl(QUrl(signUpPage));
}

void QVSettings_SyncViewController::learnMoreBtn()
{
    QDesktopServices::openUrl(QUrl(learnMorePage));
}

void QVSettings_SyncViewController::syncIntervalChanged(int index)
{
    // Indexes 1 to 4 map to their own seconds, while 0 and anything out of range give
    // intervals[0]. Index 2 gives 300 and index 7 gives 30.
    const int seconds = index >= 1 && index < int(std::size(intervals)) ? intervals[index] : intervals[0];
    SecureDefaults &settings = m_driver.client().context().secureDefaults;
    settings.setValue(SyncSettings::syncInterval, seconds);
    settings.defaults().synchronize();
    // Called after the flush, so the driver sets up sync with the interval just stored.
    m_driver.setUpSync();
}

void QVSettings_SyncViewController::save()
{
    // Wired to clicked, so it runs only for user clicks and not when awakeFromNib sets the box.
    m_driver.client().syncLandingPage(m_syncLandingPage->isChecked());
}

void QVSettings_SyncViewController::savePreviewImages()
{
    m_driver.client().setSyncPreviewImages(m_syncPreviewImages->isChecked());
}
