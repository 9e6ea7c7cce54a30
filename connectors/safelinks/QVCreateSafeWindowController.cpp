/*
 * A window that collects a filename, password, expiry and tracking choice for an uploaded file's
 * direct URL. It sends these through SafeLinkRequest on a worker, then on the main thread copies
 * the link, notifies the user and writes the link into the history row. showForRecord must run
 * before a request, because it sets the identifier and direct URL used by the request and the
 * history update. While a request runs, setBusy disables the button and shows an indeterminate
 * bar. finish then decides whether the window closes or stays open for another try.
 */
#include "connectors/safelinks/QVCreateSafeWindowController.h"

#include "core/history/HistoryStore.h"
#include "platform/desktop/Alert.h"
#include "platform/base/Clock.h"
#include "platform/base/Dispatch.h"
#include "platform/base/Log.h"
#include "platform/desktop/Pasteboard.h"
#include "platform/desktop/UserNotifications.h"
#include "upload/UploadStrings.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMimeDatabase>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTimeEdit>
#include <QUrl>

namespace {

// 604800 seconds is seven days.
constexpr qint64 proposedLifetimeSeconds = 604800;
// The earliest pickable date is that of now plus 60 s, so at 23:59:30 today can no longer be
// picked.
constexpr qint64 shortestLifetimeSeconds = 60;
constexpr int iconSize = 48;
const QString errorMessage = QStringLiteral("An error occurred while creating the access-restricted URL");

QIcon iconFor(const QString &filename)
{
    // Matched by extension only, so the file need not exist locally.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(filename, QMimeDatabase::MatchExtension);
    const QIcon fallback = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    // Tries the theme icon, then the generic one, then the style's plain file icon.
    return QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName(), fallback));
}

}

QVCreateSafeWindowController::QVCreateSafeWindowController(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("Create access-restricted URL"));
    m_icon = new QLabel(this);
    m_icon->setFixedSize(iconSize, iconSize);
    m_filename = new QLineEdit(this);
    m_filename->setObjectName(QStringLiteral("filename"));
    m_timestamp = new QLineEdit(this);
    m_timestamp->setReadOnly(true);
    m_timestamp->setFrame(false);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setEchoMode(QLineEdit::Password);
    m_date = new QDateEdit(this);
    m_date->setObjectName(QStringLiteral("date"));
    m_date->setCalendarPopup(true);
    m_time = new QTimeEdit(this);
    m_time->setObjectName(QStringLiteral("time"));
    m_time->setDisplayFormat(QStringLiteral("HH:mm"));
    m_tracking = new QCheckBox(QStringLiteral("Create a tracking page"), this);
    m_tracking->setObjectName(QStringLiteral("tracking"));
    m_activityIndicator = new QProgressBar(this);
    // A range of 0 to 0 makes the bar an indeterminate busy indicator.
    m_activityIndicator->setRange(0, 0);
    m_activityIndicator->setTextVisible(false);
    m_activityIndicator->hide();
    m_button = new QPushButton(QStringLiteral("Create URL"), this);
    m_button->setObjectName(QStringLiteral("button"));
    // Return in the form triggers this button.
    m_button->setDefault(true);
    auto *help = new QPushButton(QStringLiteral("?"), this);
    help->setToolTip(QStringLiteral("About Ferrywing Safe"));
    help->setFixedWidth(help->sizeHint().height());

    auto *file = new QVBoxLayout;
    file->addWidget(m_filename);
    file->addWidget(m_timestamp);
    auto *header = new QHBoxLayout;
    header->addWidget(m_icon);
    header->addLayout(file);
    auto *expiry = new QHBoxLayout;
    expiry->addWidget(m_date);
    expiry->addWidget(m_time);
    auto *form = new QFormLayout;
    form->addRow(header);
    form->addRow(QStringLiteral("Password:"), m_password);
    form->addRow(QStringLiteral("Expires:"), expiry);
    form->addRow(QString(), m_tracking);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(help);
    buttons->addStretch();
    buttons->addWidget(m_activityIndicator, 1);
    buttons->addWidget(m_button);
    form->addRow(buttons);
    setLayout(form);

    connect(m_button, &QPushButton::clicked, this, &QVCreateSafeWindowController::createAccessRestrictedUrl);
    connect(help, &QPushButton::clicked, this, &QVCreateSafeWindowController::helpAction);
    // Fills the date and time fields so a fresh window never starts empty.
    proposeExpiry();
}

void QVCreateSafeWindowController::showForRecord(const QVariantMap &record)
{
    m_identifier = record.value(UploadStrings::identifier).toString();
    m_directUrl = record.value(UploadStrings::directUrl).toString();
    const QString filename = record.value(UploadStrings::originalFilename).toString();
    // Shown in the user's locale short format.
    const QString date = QLocale().toString(record.value(UploadStrings::date).toDateTime(), QLocale::ShortFormat);
    // A window kept from an earlier link would otherwise propose a moment that may have passed.
    proposeExpiry();
    show();
    setUpFilename(filename, date, iconFor(filename));
    raise();
    activateWindow();
}

void QVCreateSafeWindowController::setUpFilename(const QString &filename, const QString &timestamp, const QIcon &icon)
{
    m_filename->setText(filename);
    m_timestamp->setText(timestamp);
    m_icon->setPixmap(icon.pixmap(iconSize, iconSize));
}

void QVCreateSafeWindowController::proposeExpiry()
{
    const QDateTime now = Clock::now().toLocalTime();
    // Now plus seven days in local time. The date and time are put into separate fields and
    // recombined by expiry().
    const QDateTime proposed = now.addSecs(proposedLifetimeSeconds);
    m_date->setMinimumDate(now.addSecs(shortestLifetimeSeconds).date());
    m_date->setDate(proposed.date());
    m_time->setTime(proposed.time());
}

// The day of the date field at the hour and minute of the time field.
QDateTime QVCreateSafeWindowController::expiry() const
{
    const QTime time = m_time->time();
    // Seconds are dropped, so a picked 14:37:52 becomes 14:37:00.
    return QDateTime(m_date->date(), QTime(time.hour(), time.minute(), 0));
}

void QVCreateSafeWindowController::createAccessRestrictedUrl()
{
    // The button stays disabled until finish or the alert's handler, so no second request can
    // start meanwhile.
    setBusy(true);
    // The fields are copied on the main thread, so the worker never touches widgets.
    const SafeLinkRequest::Fields fields{m_directUrl, m_filename->text(), m_password->text(), expiry(),
                                         m_tracking->isChecked()};
    // Becomes null if the window is deleted before the reply arrives; finish is skipped then.
    QPointer<QVCreateSafeWindowController> window(this);
    Dispatch::global(Dispatch::Priority::Low, [window, fields] {
        const SafeLinkRequest::Outcome outcome = SafeLinkRequest::send(fields);
        Dispatch::main([window, outcome] {
            if (window)
                window->finish(outcome);
        });
    });
}

void QVCreateSafeWindowController::finish(const SafeLinkRequest::Outcome &outcome)
{
    switch (outcome.kind) {
    case SafeLinkRequest::Outcome::Kind::Link:
        // On success the link is copied, announced and stored, and the window closes.
        Pasteboard::setString(outcome.url);
        UserNotifications::deliver(QStringLiteral("Access-restricted URL copied to clipboard!"), m_filename->text());
        storeInHistory(outcome);
        break;
    case SafeLinkRequest::Outcome::Kind::Refused:
        // The window closes once the alert is dismissed.
        Alert::ask({errorMessage, outcome.message, {QStringLiteral("Close")}}, [this](int) { end(); }, this);
        return;
    case SafeLinkRequest::Outcome::Kind::Failed:
        // The window stays open so the user can try again.
        Alert::ask({errorMessage, outcome.message, {QStringLiteral("Close")}}, [this](int) { setBusy(false); }, this);
        return;
    }
    end();
}

void QVCreateSafeWindowController::end()
{
    setBusy(false);
    close();
}

// A tracking link given earlier stays when the service makes none this time.
void QVCreateSafeWindowController::storeInHistory(const SafeLinkRequest::Outcome &outcome)
{
    HistoryStore &store = HistoryStore::sharedInstance();
    // The identifier was taken from the record in showForRecord.
    std::optional<Upload> row = store.uploadById(m_identifier);
    if (!row) {
        FW_LOG_ERROR(QStringLiteral("Ferrywing Safe: no history row %1 for the link").arg(m_identifier));
        return;
    }
    if (!outcome.trackingUrl.isEmpty())
        row->trackingUrl = outcome.trackingUrl;
    // The restricted URL is always replaced by the new one.
    row->restrictedUrl = outcome.url;
    store.updateUpload(*row);
    // The updated row is written to the store and then saved.
    store.save();
}

void QVCreateSafeWindowController::helpAction()
{
    QDesktopServices::openUrl(QUrl(helpAddress));
}

void QVCreateSafeWindowController::setBusy(bool busy)
{
    m_activityIndicator->setVisible(busy);
    m_button->setEnabled(!busy);
}
