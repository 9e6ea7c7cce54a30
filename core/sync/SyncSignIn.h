#pragma once

#include <QString>

#include <functional>

class QVSyncDriver;

// Signing this machine in to and out of history sync, as the sync pane does it.
class SyncSignIn
{
public:
    enum class Outcome {
        SignedIn,
        Failed,   // the service refused or could not be reached
        NoToken,  // it answered without a token
    };

    // On a token: keeps it, stores the sync key derived from exactly these texts, sends the whole history and
    // starts the pull timer. done runs on the main thread.
    static void signIn(QVSyncDriver &driver, const QString &email, const QString &password,
                       std::function<void(Outcome)> done);
    // Stops the timer and removes the sync key at once; the token goes when the service has answered.
    static void signOut(QVSyncDriver &driver);
};
