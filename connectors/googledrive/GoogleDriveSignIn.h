#pragma once

#include "connectors/googledrive/GoogleDriveToken.h"
#include "platform/base/Error.h"

#include <QString>
#include <QUrl>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

// Signs a Google account in for Drive in the user's own browser (Google refuses embedded web views): the
// authorization page gets a state and an S256 code challenge and sends the browser back to a listener on
// 127.0.0.1 at a port the system picks; the code is traded for tokens with its verifier, and Drive names the
// account's address. run() blocks its worker thread until the browser comes back or cancel() is called.
// The browser is started on a page of the listener that forwards it to the authorization page: a browser's command
// line is open to every account on the machine, and the listener serves this user's programs alone, so the state
// and the challenge never show where another account could read them.
class GoogleDriveSignIn
{
public:
    using OpenBrowser = std::function<void(const QUrl &url)>;

    // The user gave up waiting: no alert follows.
    static constexpr int cancelledCode = -1000;

    // A token with the account's address, or the error.
    struct Result
    {
        std::optional<GoogleDriveToken> token;
        Error error;

        bool cancelled() const { return !token && error.code == cancelledCode; }
    };

    // openBrowser runs on the calling thread of run(); the default hands the page to the desktop's browser.
    explicit GoogleDriveSignIn(OpenBrowser openBrowser = {});

    Result run();
    // From any thread.
    void cancel();

    // base64url of the SHA-256 of the verifier, without padding.
    static QString codeChallenge(const QString &codeVerifier);

private:
    // What the browser brought back to the listener.
    struct Callback
    {
        QString code;
        QString error;
    };

    QUrl authorizationUrl(const QString &redirectUri, const QString &state, const QString &codeVerifier) const;
    std::optional<Callback> waitForCallback();
    Result finish(const QString &code, const QString &codeVerifier, const QString &redirectUri);

    OpenBrowser m_openBrowser;
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::optional<Callback> m_callback;
    bool m_cancelled = false;
};
