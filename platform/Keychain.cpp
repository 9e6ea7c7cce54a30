/*
 * Routes password reads, writes and deletes to one shared back end, which is the Secret Service
 * unless another was installed. Off the interface thread, a call runs directly and blocks. On it,
 * the call runs on a pool thread while a local event loop waits. interfaceWaiting reports when the
 * outermost wait begins and when the last one ends.
 */
#include "platform/Keychain.h"

#include "platform/Dispatch.h"
#include "platform/SecretServiceKeychain.h"

#include <QEventLoop>
#include <QFutureWatcher>
#include <QtConcurrent>

namespace {

const QString interruptedMessage = QStringLiteral("The application quit while waiting for the keyring.");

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
}

std::shared_ptr<KeychainBackend> Keychain::backend()
{
    QMutexLocker lock(&m_mutex);
    // Created lazily under the lock, so concurrent first calls make only one back end.
    if (!m_backend)
        m_backend = std::make_shared<SecretServiceKeychain>();
    return m_backend;
}

KeychainResult Keychain::password(const QString &service, const QString &account)
{
    return call([service, account](KeychainBackend &backend) { return backend.read(service, account); });
}

KeychainResult Keychain::setPassword(const QString &service, const QString &account, const QString &secret)
{
    return call(
        [service, account, secret](KeychainBackend &backend) { return backend.write(service, account, secret); });
}

KeychainResult Keychain::deletePassword(const QString &service, const QString &account)
{
    KeychainResult result =
        call([service, account](KeychainBackend &backend) { return backend.remove(service, account); });
    // Back ends differ on deleting what is not there; for callers it is gone either way.
    if (result.status == KeychainResult::Status::NotFound)
        result.status = KeychainResult::Status::Ok;
    return result;
}

KeychainResult Keychain::call(const Operation &operation)
{
    if (Dispatch::isMainThread())
        return waitOnInterfaceThread(operation);
    // Runs on the calling thread, which blocks until the back end answers.
    return operation(*backend());
}

KeychainResult Keychain::waitOnInterfaceThread(const Operation &operation)
{
    // The worker owns copies of what it uses: this call may return before it ends (see below).
    QFuture<KeychainResult> future =
        QtConcurrent::run([operation, backend = backend()] { return operation(*backend); });
    if (!future.isFinished()) {
        // Counts nested waits, because the event loop can start another keychain call. Only the
        // outermost wait emits true, and only the last to end emits false.
        if (m_interfaceWaits++ == 0)
            emit interfaceWaiting(true);
        QEventLoop loop;
        QFutureWatcher<KeychainResult> watcher;
        // Connected before the watcher gets the future, so its finished signal cannot be missed.
        connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        watcher.setFuture(future);
        loop.exec();
        if (--m_interfaceWaits == 0)
            emit interfaceWaiting(false);
    }
    // Quitting the application ends every event loop, this one included, before the keyring has answered.
    if (!future.isFinished())
        return {KeychainResult::Status::Error, {}, interruptedMessage};
    return future.result();
}
