#pragma once

#include "platform/desktop/LoginItem.h"

#include <QObject>
#include <QString>

// Turns starting the login helper at login on and off, and tells whether it is on. Whatever identifier it is given,
// it works on the login helper's own.
class QVLoginItemController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool startAtLogin READ startAtLogin WRITE setStartAtLogin NOTIFY startAtLoginChanged)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
public:
    // The helper is the program "ferrywing-helper" next to the running one.
    explicit QVLoginItemController(const QString &identifier, QObject *parent = nullptr);
    QVLoginItemController(const QString &identifier, const QString &helperPath, QObject *parent = nullptr);

    QString identifier() const { return m_identifier; }
    // A null identifier leaves the controller idle: it then reports NO and changes nothing.
    void setIdentifier(const QString &identifier);
    bool startAtLogin();
    void setStartAtLogin(bool startAtLogin);
    // After a query, whether the helper is registered; after a change, whether that change succeeded.
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);

signals:
    void startAtLoginChanged();
    void enabledChanged(bool enabled);

private:
    void changeEnabled(bool enabled);

    QString m_identifier;
    bool m_enabled = false;
    LoginItem m_item;
};
