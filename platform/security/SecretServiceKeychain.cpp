#include "platform/security/SecretServiceKeychain.h"

#include "platform/base/Log.h"

#include <QThread>
#include <qt6keychain/keychain.h>

// GLib names a struct member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <functional>
#include <future>
#include <optional>
#include <thread>

namespace {

const QString noServiceMessage = QStringLiteral(
    "No Secret Service is available. Install and unlock a keyring such as GNOME Keyring or KWallet.");
const QString lockedMessage = QStringLiteral(
    "The keyring is locked or refused access. Unlock your keyring (GNOME Keyring or KWallet) and try again.");
const QString noAnswerMessage = QStringLiteral(
    "The Secret Service did not answer. Make sure your keyring (GNOME Keyring or KWallet) is running and unlocked.");

struct JobOutcome
{
    QKeychain::Error error = QKeychain::NoError;
    QString errorText;
    QString secret;
};

using JobFactory = std::function<QKeychain::Job *()>;

// qtkeychain runs its jobs one at a time through an executor bound to the thread that used it first, so every job
// of the process is started and finished on this one long-lived thread.
QObject &jobThreadContext()
{
    static QObject *context = [] {
        auto *thread = new QThread;
        thread->setObjectName(QStringLiteral("Keychain"));
        thread->start();
        auto *object = new QObject;
        object->moveToThread(thread);
        return object;
    }();
    return *context;
}

// Blocks until the Secret Service has answered a ping on the session bus that libsecret uses, or failed to.
bool pingSecretService(std::chrono::milliseconds timeLimit)
{
    GDBusConnection *bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus)
        return false;
    GVariant *reply = g_dbus_connection_call_sync(bus, "org.freedesktop.secrets", "/org/freedesktop/secrets",
                                                  "org.freedesktop.DBus.Peer", "Ping", nullptr, nullptr,
                                                  G_DBUS_CALL_FLAGS_NO_AUTO_START,
                                                  static_cast<int>(timeLimit.count()), nullptr, nullptr);
    g_object_unref(bus);
    if (!reply)
        return false;
    g_variant_unref(reply);
    return true;
}

// Whether the Secret Service holds an item of the service and account in a locked collection. A read of such an item
// asks the keyring to unlock it; when the user declines, or no prompt can be shown, the read finds nothing, which is
// not the same as no item.
bool lockedItemExists(const QString &service, const QString &account, std::chrono::milliseconds timeLimit)
{
    GDBusConnection *bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus)
        return false;
    GVariantBuilder attributes;
    g_variant_builder_init(&attributes, G_VARIANT_TYPE("a{ss}"));
    g_variant_builder_add(&attributes, "{ss}", "server", service.toUtf8().constData());
    g_variant_builder_add(&attributes, "{ss}", "user", account.toUtf8().constData());
    GVariant *reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.secrets", "/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "SearchItems",
        g_variant_new("(a{ss})", &attributes), G_VARIANT_TYPE("(aoao)"), G_DBUS_CALL_FLAGS_NO_AUTO_START,
        static_cast<int>(timeLimit.count()), nullptr, nullptr);
    g_object_unref(bus);
    if (!reply)
        return false;
    GVariant *locked = g_variant_get_child_value(reply, 1);
    const bool found = g_variant_n_children(locked) > 0;
    g_variant_unref(locked);
    g_variant_unref(reply);
    return found;
}

// Whether the Secret Service answers within the time limit. Connecting to a bus that never answers does not end:
// the ping's thread is left to it, as the job is.
bool serviceAnswers(std::chrono::milliseconds timeLimit)
{
    auto answered = std::make_shared<std::promise<bool>>();
    std::future<bool> future = answered->get_future();
    std::thread([answered, timeLimit] { answered->set_value(pingSecretService(timeLimit)); }).detach();
    return future.wait_for(timeLimit) == std::future_status::ready && future.get();
}

// Empty when the Secret Service stopped answering. A job may wait far longer than the time limit while the keyring
// shows its own prompt to create or unlock the collection; the service keeps answering meanwhile, so the wait goes
// on until the user has answered the prompt.
std::optional<JobOutcome> runJob(JobFactory makeJob, std::chrono::milliseconds timeLimit)
{
    auto promise = std::make_shared<std::promise<JobOutcome>>();
    std::future<JobOutcome> future = promise->get_future();
    QMetaObject::invokeMethod(&jobThreadContext(), [makeJob = std::move(makeJob), promise] {
        QKeychain::Job *job = makeJob();
        job->setInsecureFallback(false);
        QObject::connect(job, &QKeychain::Job::finished, job, [promise](QKeychain::Job *finished) {
            const auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(finished);
            promise->set_value({finished->error(), finished->errorString(), read ? read->textData() : QString()});
        }, Qt::SingleShotConnection);
        job->start();
    }, Qt::QueuedConnection);
    // When the service stops answering the job stays queued and finishes later on its own; the shared promise
    // outlives this call.
    while (future.wait_for(timeLimit) != std::future_status::ready) {
        if (!serviceAnswers(timeLimit))
            return std::nullopt;
    }
    return future.get();
}

KeychainResult errorResult(const QString &message)
{
    return {KeychainResult::Status::Error, {}, message};
}

KeychainResult run(const char *operation, const QString &service, const QString &account, JobFactory makeJob,
                   std::chrono::milliseconds timeLimit)
{
    const std::optional<JobOutcome> outcome = runJob(std::move(makeJob), timeLimit);
    // Names the item only: never the secret.
    const auto item = [&] {
        return QStringLiteral("%1 of \"%2\" / \"%3\"").arg(QLatin1String(operation), service, account);
    };
    if (!outcome) {
        FW_LOG_ERROR(QStringLiteral("Keychain %1: no answer within %2 ms").arg(item()).arg(timeLimit.count()));
        return errorResult(noAnswerMessage);
    }
    switch (outcome->error) {
    case QKeychain::NoError:
        return {KeychainResult::Status::Ok, outcome->secret, {}};
    case QKeychain::EntryNotFound:
        return {KeychainResult::Status::NotFound, {}, {}};
    case QKeychain::AccessDenied:
        FW_LOG_ERROR(QStringLiteral("Keychain %1: access denied: %2").arg(item(), outcome->errorText));
        return errorResult(lockedMessage);
    default:
        FW_LOG_ERROR(QStringLiteral("Keychain %1 failed (%2): %3")
                         .arg(item())
                         .arg(outcome->error)
                         .arg(outcome->errorText));
        return errorResult(noServiceMessage);
    }
}

template<typename JobType>
JobType *makeJob(const QString &service, const QString &account)
{
    auto *job = new JobType(service);
    job->setKey(account);
    return job;
}

}

SecretServiceKeychain::SecretServiceKeychain(std::chrono::milliseconds timeLimit) : m_timeLimit(timeLimit)
{
}

KeychainResult SecretServiceKeychain::read(const QString &service, const QString &account)
{
    const KeychainResult result = run(
        "read", service, account, [service, account] { return makeJob<QKeychain::ReadPasswordJob>(service, account); },
        m_timeLimit);
    if (result.status != KeychainResult::Status::NotFound || !lockedItemExists(service, account, m_timeLimit))
        return result;
    FW_LOG_ERROR(
        QStringLiteral("Keychain read of \"%1\" / \"%2\": the item is in a locked collection").arg(service, account));
    return errorResult(lockedMessage);
}

KeychainResult SecretServiceKeychain::write(const QString &service, const QString &account, const QString &secret)
{
    return run("write", service, account, [service, account, secret] {
        auto *job = makeJob<QKeychain::WritePasswordJob>(service, account);
        job->setTextData(secret);
        return job;
    }, m_timeLimit);
}

KeychainResult SecretServiceKeychain::remove(const QString &service, const QString &account)
{
    return run("delete", service, account, [service, account] {
        return makeJob<QKeychain::DeletePasswordJob>(service, account);
    }, m_timeLimit);
}
