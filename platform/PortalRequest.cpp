/*
 * Sends one portal method call and turns its later Response signal, or a failed call, into a
 * single callback. The request object belongs to the caller's context and subscribes to the
 * expected request path before calling. answer() hands over the callback once, unsubscribes and
 * schedules the object's own deletion.
 */
#include "platform/PortalRequest.h"

#include <QDBusArgument>
#include <QDBusPendingCallWatcher>
#include <QRandomGenerator>

namespace {

const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString responseSignal = QStringLiteral("Response");

}

const QString PortalRequest::service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalRequest::path = QStringLiteral("/org/freedesktop/portal/desktop");

PortalRequest::PortalRequest(const QDBusConnection &bus, Answered answered, QObject *context)
    : QObject(context), m_bus(bus), m_answered(std::move(answered))
{
}

void PortalRequest::send(const QDBusConnection &bus, const QString &interface, const QString &method,
                         const QVariantList &arguments, QVariantMap options, QObject *context, Answered answered)
{
    auto *request = new PortalRequest(bus, std::move(answered), context);
    // A system random number after a fixed prefix, so that each call's request path is distinct.
    const QString token = QStringLiteral("ferrywing%1").arg(QRandomGenerator::system()->generate());
    options.insert(QStringLiteral("handle_token"), token);
    // Followed before the call, so an answer that comes at once is not missed. The path is the one portals since
    // version 0.9 (2018) use for a request with this token.
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    request->m_path = QStringLiteral("%1/request/%2/%3").arg(path, sender, token);
    request->m_bus.connect(service, request->m_path, requestInterface, responseSignal, request,
                           SLOT(responded(QDBusMessage)));

    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    call.setArguments(arguments + QVariantList{options});
    auto *watcher = new QDBusPendingCallWatcher(request->m_bus.asyncCall(call), request);
    // Only an error reply ends the request here. A successful reply only acknowledges the call,
    // and the answer comes with Response.
    connect(watcher, &QDBusPendingCallWatcher::finished, request, [request, watcher] {
        watcher->deleteLater();
        if (watcher->isError())
            request->answer(Failed, {}, watcher->error());
    });
}

void PortalRequest::responded(const QDBusMessage &response)
{
    const QList<QVariant> arguments = response.arguments();
    if (arguments.size() < 2)
        return;
    // Response carries the response code and a map of results. Messages with fewer arguments are
    // ignored.
    answer(arguments.at(0).toUInt(), qdbus_cast<QVariantMap>(arguments.at(1)), {});
}

void PortalRequest::answer(uint response, const QVariantMap &results, const QDBusError &error)
{
    if (!m_answered)
        return;
    // Moved out first so that the callback runs only once, even if answer() is reached again.
    // cancel() then deletes this object later, after the callback has run.
    const Answered answered = std::move(m_answered);
    cancel();
    answered(response, results, error);
}

void PortalRequest::cancel()
{
    m_answered = nullptr;
    m_bus.disconnect(service, m_path, requestInterface, responseSignal, this, SLOT(responded(QDBusMessage)));
    deleteLater();
}
