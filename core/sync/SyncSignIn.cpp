/*
 * Signs the machine in to and out of history sync through the driver's client. signIn asks the
 * service for a token and, only on success, installs token and derived key, then sends the history
 * and starts syncing. signOut undoes this in the reverse order.
 */
#include "core/sync/SyncSignIn.h"

#include "core/sync/QVSyncDriver.h"
#include "core/sync/SyncCipher.h"
#include "core/sync/SyncStrings.h"

#include <QPointer>

void SyncSignIn::signIn(QVSyncDriver &driver, const QString &email, const QString &password,
                        std::function<void(Outcome)> done)
{
    // The key is derived here from the texts passed in, so the callback keeps the key and not the
    // password. The QPointer guard notices a driver that has been destroyed before the reply
    // arrives.
    driver.client().authenticate(
        email, password,
        [guard = QPointer<QVSyncDriver>(&driver), key = SyncCipher::syncKey(email, password),
         done = std::move(done)](const QVSync::Reply &reply) {
            // A destroyed driver ends the callback without calling done.
            if (!guard)
                return;
            if (reply.error) {
                done(Outcome::Failed);
                return;
            }
            const QString token = reply.body.value(SyncStrings::accessToken).toString();
            if (token.isEmpty()) {
                done(Outcome::NoToken);
                return;
            }
            QVSync &client = guard->client();
            // Token and key are in place before the initial data is sent and the pull timer is set
            // up.
            client.setToken(token);
            client.setPassPhrase(key);
            guard->sendInitialData();
            guard->setUpSync();
            done(Outcome::SignedIn);
        });
}

void SyncSignIn::signOut(QVSyncDriver &driver)
{
    // The timer stops before the key is cleared, so no timed pull starts without a key.
    driver.stopSync();
    driver.client().setPassPhrase({});
    driver.client().logout();
}
