/*
 * Reports whether the network can be reached, from three sources checked in order: a forced status
 * set by forceStatus(), the FERRYWING_FORCE_OFFLINE variable, then the status last taken from a Qt
 * network information back end. A single instance lives on the main thread. startNotifier()
 * connects it to the back end on that thread, and every change of the status actually reported is
 * announced by changed() on the main thread. A change hidden by a higher source (a back-end change
 * while a status is forced, for example) emits nothing.
 */
#include "platform/network/Reachability.h"

#include "platform/base/Dispatch.h"
#include "platform/base/Log.h"

#include <QCoreApplication>

Reachability &Reachability::shared()
{
    // Lives on the main thread, wherever it is first asked for; never destroyed, like the process's monitor.
    static Reachability *const instance = [] {
        auto *reachability = new Reachability;
        reachability->moveToThread(QCoreApplication::instance()->thread());
        return reachability;
    }();
    return *instance;
}

Reachability::Status Reachability::status() const
{
    {
        // The lock covers only m_forced. m_backendStatus is atomic and is read without it.
        std::lock_guard lock(m_forcedMutex);
        if (m_forced)
            return *m_forced;
    }
    if (qEnvironmentVariableIntValue("FERRYWING_FORCE_OFFLINE") == 1)
        return Status::NotReachable;
    return m_backendStatus;
}

void Reachability::startNotifier()
{
    // Runs synchronously on the main thread, so m_started is only touched there, and a second call
    // does nothing.
    Dispatch::mainSync([this] {
        if (m_started)
            return;
        m_started = true;
        followBackend();
    });
}

void Reachability::forceStatus(std::optional<Status> status)
{
    // The status actually reported is compared, not the forced value. For example, while the
    // variable is set, forceStatus(std::nullopt) leaves NotReachable before and after, so nothing
    // is emitted.
    const Status before = this->status();
    {
        std::lock_guard lock(m_forcedMutex);
        m_forced = status;
    }
    if (this->status() != before)
        emitChangedOnMainThread();
}

Reachability::Status Reachability::statusFor(QNetworkInformation::Reachability reachability)
{
    switch (reachability) {
    case QNetworkInformation::Reachability::Disconnected:
        return Status::NotReachable;
    case QNetworkInformation::Reachability::Local:
    case QNetworkInformation::Reachability::Site:
        return Status::ReachableViaLocalNetwork;
    case QNetworkInformation::Reachability::Online:
    case QNetworkInformation::Reachability::Unknown:
        // A back end that cannot tell must not block uploads; the transfer reports the real error.
        return Status::ReachableViaWan;
    }
    // Reached only for a value outside the listed cases, which is treated like Unknown.
    return Status::ReachableViaWan;
}

void Reachability::followBackend()
{
    // loadBackendByName returns true on success, so the first back end that loads wins and glib is
    // only tried when networkmanager fails.
    for (const QStringView backend : {QStringView(u"networkmanager"), QStringView(u"glib")}) {
        if (QNetworkInformation::loadBackendByName(backend))
            break;
    }
    QNetworkInformation *information = QNetworkInformation::instance();
    if (!information) {
        FW_LOG_INFO(QStringLiteral("No network information back end, the network counts as reachable"));
        return;
    }
    // With this as context, the lambda runs on the object's thread, the main thread, wherever the
    // back end emits.
    connect(information, &QNetworkInformation::reachabilityChanged, this,
            [this](QNetworkInformation::Reachability reachability) { setBackendStatus(statusFor(reachability)); });
    setBackendStatus(statusFor(information->reachability()));
}

void Reachability::setBackendStatus(Status status)
{
    const Status before = this->status();
    m_backendStatus = status;
    if (this->status() != before)
        emitChangedOnMainThread();
}

void Reachability::emitChangedOnMainThread()
{
    Dispatch::onMainThread([this] { emit changed(); });
}
