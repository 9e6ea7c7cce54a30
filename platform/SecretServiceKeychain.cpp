#include "platform/SecretServiceKeychain.h"

#include "platform/Log.h"

#include <QThread>
#include <qt6keychain/keychain.h>

#include <chrono>
#include <functional>
#include <future>
#include <optional>

namespace {

// A hung bus must never hang the caller. An unlock prompt answered later ends in an error here, but the keyring is
// unlocked all the same, so the next try succeeds.
constexpr std::chrono::seconds timeLimit(10);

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

std::optional<JobOutcome> runJob(JobFactory makeJob)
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
    // On time-out the job stays queued and finishes later on its own; the shared promise outlives this call.
    if (future.wait_for(timeLimit) != std::future_status::ready)
        return std::nullopt;
    return future.get();
}

KeychainResult errorResult(const QString &message)
{
    return {KeychainResult::Status::Error, {}, message};
}

KeychainResult run(const char *operation, const QString &service, const QString &account, JobFactory makeJob)
{
    const std::optional<JobOutcome> outcome = runJob(std::move(makeJob));
    // Names the item only: never the secret.
    const auto item = [&] {
        return QStringLiteral("%1 of \"%2\" / \"%3\"").arg(QLatin1String(operation), service, account);
    };
    if (!outcome) {
        FW_LOG_ERROR(QStringLiteral("Keychain %1: no answer within %2 s").arg(item()).arg(timeLimit.count()));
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

KeychainResult SecretServiceKeychain::read(const QString &service, const QString &account)
{
    return run("read", service, account, [service, account] {
        return makeJob<QKeychain::ReadPasswordJob>(service, account);
    });
}

KeychainResult SecretServiceKeychain::write(const QString &service, const QString &account, const QString &secret)
{
    return run("write", service, account, [service, account, secret] {
        auto *job = makeJob<QKeychain::WritePasswordJob>(service, account);
        job->setTextData(secret);
        return job;
    });
}

KeychainResult SecretServiceKeychain::remove(const QString &service, const QString &account)
{
    return run("delete", service, account, [service, account] {
        return makeJob<QKeychain::DeletePasswordJob>(service, account);
    });
}
