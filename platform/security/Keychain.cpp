/*
 * Routes password calls to one shared back end, either directly for blocking callers or through a
 * one-thread pool for the main thread. Each asynchronous call counts itself in m_interfaceWaits,
 * signals interfaceWaiting when that count leaves and returns to zero, and posts its result back
 * to the main thread. Writes and removals, blocking or not, raise the change counter, as does
 * installing a back end.
 */
#include "platform/security/Keychain.h"

#include "platform/base/Dispatch.h"
#include "platform/security/SecretServiceKeychain.h"

#include <QPointer>

namespace {

// Back ends differ on deleting what is not there; for callers it is gone either way.
KeychainResult removed(KeychainBackend &backend, const QString &service, const QString &account)
{
    KeychainResult result = backend.remove(service, account);
    if (result.status == KeychainResult::Status::NotFound)
        result.status = KeychainResult::Status::Ok;
    return result;
}

}

Keychain::Keychain()
{
    // One thread makes queued calls run in the order asked, so a read queued after a write sees
    // it.
    m_queue.setMaxThreadCount(1);
}

Keychain &Keychain::shared()
{
    static Keychain keychain;
    return keychain;
}

void Keychain::setBackend(std::unique_ptr<KeychainBackend> backend)
{
    QMutexLocker lock(&m_mutex);
    m_backend = std::move(backend);
    ++m_changes;
}

std::shared_ptr<KeychainBackend> Keychain::backend()
{
    QMutexLocker lock(&m_mutex);
    // Created on first use, so a test that installs its back end before any call never reaches the
    // system keyring.
    if (!m_backend)
        m_backend = std::make_shared<SecretServiceKeychain>();
    return m_backend;
}

KeychainResult Keychain::password(const QString &service, const QString &account)
{
    return backend()->read(service, account);
}

KeychainResult Keychain::setPassword(const QString &service, const QString &account, const QString &secret)
{
    return changed(backend()->write(service, account, secret));
}

KeychainResult Keychain::deletePassword(const QString &service, const QString &account)
{
    return changed(removed(*backend(), service, account));
}

void Keychain::password(const QString &service, const QString &account, Completion completion, QObject *context)
{
    callLater([service, account](KeychainBackend &backend) { return backend.read(service, account); },
              std::move(completion), context);
}

void Keychain::setPassword(const QString &service, const QString &account, const QString &secret,
                           Completion completion, QObject *context)
{
    Operation write = [this, service, account, secret](KeychainBackend &backend) {
        return changed(backend.write(service, account, secret));
    };
    callLater(std::move(write), std::move(completion), context);
}

void Keychain::deletePassword(const QString &service, const QString &account, Completion completion,
                              QObject *context)
{
    Operation remove = [this, service, account](KeychainBackend &backend) {
        return changed(removed(backend, service, account));
    };
    callLater(std::move(remove), std::move(completion), context);
}

KeychainResult Keychain::changed(const KeychainResult &result)
{
    ++m_changes;
    return result;
}

void Keychain::callLater(Operation operation, Completion completion, QObject *context)
{
    Q_ASSERT(Dispatch::isMainThread());
    // Only the first of overlapping calls raises the signal: two queued calls emit true once and
    // false once, when the second finishes.
    if (m_interfaceWaits++ == 0)
        emit interfaceWaiting(true);
    // The worker owns copies of all it uses; the caller may be gone before the keyring answers.
    m_queue.start([this, operation = std::move(operation), backend = backend(), completion = std::move(completion),
                   guard = QPointer(context), guarded = context != nullptr]() mutable {
        // Runs on the pool thread with the back end captured when the call was queued, even if
        // setBackend has replaced it since.
        const KeychainResult result = operation(*backend);
        Dispatch::main([this, result, completion = std::move(completion), guard = std::move(guard), guarded] {
            if (--m_interfaceWaits == 0)
                emit interfaceWaiting(false);
            // Without a context the completion always runs. With a context that has since been
            // deleted, the completion is dropped, but the wait count has still fallen.
            if (completion && (!guarded || guard))
                completion(result);
        });
    });
}
