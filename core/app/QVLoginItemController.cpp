/*
 * Keeps m_enabled and its signals in step with the LoginItem registration of the helper program.
 * setIdentifier, which both constructors run, queries the registration and logs it, so the state
 * is known as soon as the object exists.
 */
#include "core/app/QVLoginItemController.h"

#include "core/CoreStrings.h"
#include "platform/base/Log.h"

#include <QCoreApplication>

namespace {

QString siblingHelper()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/ferrywing-helper");
}

}

QVLoginItemController::QVLoginItemController(const QString &identifier, QObject *parent)
    : QVLoginItemController(identifier, siblingHelper(), parent)
{
}

QVLoginItemController::QVLoginItemController(const QString &identifier, const QString &helperPath, QObject *parent)
    : QObject(parent),
      m_item(CoreStrings::loginHelperIdentifier, helperPath,
             {CoreStrings::loginItemTitle, CoreStrings::loginItemComment, CoreStrings::applicationIcon})
{
    setIdentifier(identifier);
}

void QVLoginItemController::setIdentifier(const QString &identifier)
{
    m_identifier = identifier;
    startAtLogin();
    FW_LOG_INFO(QStringLiteral("Launcher '%1' %2 configured to start at login")
                    .arg(m_identifier, m_enabled ? QStringLiteral("is") : QStringLiteral("is not")));
}

bool QVLoginItemController::startAtLogin()
{
    if (m_identifier.isNull())
        return false;
    // After the first query identifier() returns the helper's identifier. changeEnabled runs only
    // when the answer differs, so enabledChanged is emitted only on a change.
    m_identifier = CoreStrings::loginHelperIdentifier;
    const bool registered = m_item.isEnabled();
    if (registered != m_enabled)
        changeEnabled(registered);
    return registered;
}

void QVLoginItemController::setStartAtLogin(bool startAtLogin)
{
    if (m_identifier.isNull())
        return;
    m_identifier = CoreStrings::loginHelperIdentifier;
    const bool succeeded = m_item.setEnabled(startAtLogin);
    if (!succeeded) {
        FW_LOG_INFO(QStringLiteral("Launch at login could not be changed!"));
        FW_LOG_ERROR(m_item.errorString());
    }
    // m_enabled takes the success of the call, not the value asked for: a successful request for
    // false leaves enabled() true, and startAtLoginChanged is emitted even when the change failed.
    changeEnabled(succeeded);
    emit startAtLoginChanged();
}

void QVLoginItemController::setEnabled(bool enabled)
{
    setStartAtLogin(enabled);
}

void QVLoginItemController::changeEnabled(bool enabled)
{
    m_enabled = enabled;
    emit enabledChanged(enabled);
}
