#pragma once

#include "connectors/safelinks/SafeLinkRequest.h"

#include <QString>
#include <QVariantMap>
#include <QWidget>

class QCheckBox;
class QIcon;
class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimeEdit;

// The window that asks the Safe service for an access-restricted link to an upload: a password, an expiry moment
// and an optional tracking page. The link goes to the clipboard and, with its tracking link, into the upload's
// history row. Made once by each caller and reused.
class QVCreateSafeWindowController : public QWidget
{
    Q_OBJECT

public:
    static inline const QString helpAddress = QStringLiteral("https://ferrywing.net/help/safe");

    explicit QVCreateSafeWindowController(QWidget *parent = nullptr);

    // Opens the window for a history record (an UploadRecord with "identifier", "directUrl", "originalFilename"
    // and "date"); the callers offer it only for records that have "directUrl".
    void showForRecord(const QVariantMap &record);

    void setUpFilename(const QString &filename, const QString &timestamp, const QIcon &icon);
    // The create button's action.
    void createAccessRestrictedUrl();
    void helpAction();

private:
    void proposeExpiry();
    QDateTime expiry() const;
    void finish(const SafeLinkRequest::Outcome &outcome);
    // Done with the request: the window closes.
    void end();
    void storeInHistory(const SafeLinkRequest::Outcome &outcome);
    void setBusy(bool busy);

    QString m_identifier;
    QString m_directUrl;
    QLineEdit *m_filename = nullptr;
    QLineEdit *m_timestamp = nullptr;
    QLineEdit *m_password = nullptr;
    QDateEdit *m_date = nullptr;
    QTimeEdit *m_time = nullptr;
    QLabel *m_icon = nullptr;
    QCheckBox *m_tracking = nullptr;
    QProgressBar *m_activityIndicator = nullptr;
    QPushButton *m_button = nullptr;
};
