/*
 * Sends one asynchronous call to the desktop portal and turns its later Response signal into a
 * single callback. send creates the heap object, subscribes to the request path predicted from the
 * bus's unique name and a fresh token, then issues the call; if the reply names another path, that
 * path is followed too. finish runs the callback at most once and schedules deletion, and the
 * destructor unsubscribes and, when no answer came, asks the portal to Close each followed
 * request.
 */
#include "platform/desktop/PortalRequest.h"

#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QRandomGenerator>

namespace {

const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString responseSignal = QStringLiteral("Response");

}

const QString PortalRequest::service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalRequest::path = QStringLiteral("/org/freedesktop/portal/desktop");

QString PortalRequest::newToken()
{
    // The 64-bit number comes from the system random source, so another client cannot easily
    // predict the request path.
    return QStringLiteral("ferrywing%1").arg(QRandomGenerator::system()->generate64());
}

void PortalRequest::send(const QDBusConnection &bus, const QString &interface, const QString &method,
                         const QVariantList &arguments, QVariantMap options, Answered answered, QObject *context)
{
    auto *request = new PortalRequest(bus, std::move(answered), context);
    const QString token = newToken();
    options.insert(QStringLiteral("handle_token"), token);
    // The unique name loses its leading colon and has dots turned into underscores, e.g. ":1.42"
    // gives "1_42", so the followed path is /org/freedesktop/portal/desktop/request/1_42/ followed
    // by the token.
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    request->follow(QStringLiteral("%1/request/%2/%3").arg(path, sender, token));

    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    call.setArguments(arguments + QVariantList{options});
    // The watcher is a child of the request, so a request deleted first (context gone, or
    // cancelled) takes the watcher with it and the reply handler never runs.
    auto *watcher = new QDBusPendingCallWatcher(request->m_bus.asyncCall(call), request);
    connect(watcher, &QDBusPendingCallWatcher::finished, request, [request, watcher] {
        watcher->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        // A failed call ends the request as Ended with the error text; a reply naming a path
        // already followed needs no second subscription.
        if (reply.isError())
            request->finish({Ended, {}, reply.error().message()});
        else if (!request->m_followed.contains(reply.value().path()))
            request->follow(reply.value().path());
    });
}

// Portals write the session handle as a string, though the interface names an object path.
QString PortalRequest::sessionOf(const QVariantMap &results)
{
    const QVariant handle = results.value(QStringLiteral("session_handle"));
    // An object path yields its path string and anything else its string value; a missing key
    // gives an empty string.
    return handle.typeId() == qMetaTypeId<QDBusObjectPath>() ? handle.value<QDBusObjectPath>().path()
                                                             : handle.toString();
}

PortalRequest::PortalRequest(QDBusConnection bus, Answered answered, QObject *context)
    : QObject(context), m_bus(std::move(bus)), m_answered(std::move(answered))
{
}

PortalRequest::~PortalRequest()
{
    for (const QString &followed : std::as_const(m_followed)) {
        m_bus.disconnect(service, followed, requestInterface, responseSignal, this, SLOT(responded(QDBusMessage)));
        if (!m_finished) {
            m_bus.asyncCall(
                QDBusMessage::createMethodCall(service, followed, requestInterface, QStringLiteral("Close")));
        }
    }
}

void PortalRequest::cancel()
{
    // Clearing the callback means an answer that still arrives before deletion calls nobody;
    // without such an answer the destructor closes the request.
    m_answered = nullptr;
    deleteLater();
}

void PortalRequest::follow(const QString &requestPath)
{
    m_followed.append(requestPath);
    m_bus.connect(service, requestPath, requestInterface, responseSignal, this, SLOT(responded(QDBusMessage)));
}

void PortalRequest::responded(const QDBusMessage &response)
{
    const QList<QVariant> arguments = response.arguments();
    // Requiring "ua{sv}" also ensures that arguments holds the two entries read below.
    if (response.signature() != QLatin1String("ua{sv}") || !m_followed.contains(response.path()))
        return;
    finish({arguments.at(0).toUInt(), qdbus_cast<QVariantMap>(arguments.at(1)), {}});
}

void PortalRequest::finish(const Answer &answer)
{
    if (m_finished)
        return;
    m_finished = true;
    // The callback is moved into a local and deletion is only scheduled, so nothing of this object
    // is used after the callback runs, even if the callback deletes context.
    const Answered answered = std::move(m_answered);
    deleteLater();
    if (answered)
        answered(answer);
}
