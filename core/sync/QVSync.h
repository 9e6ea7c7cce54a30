#pragma once

#include "core/sync/SyncContext.h"
#include "platform/base/Error.h"

#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <utility>

// The client of the sync service: signs in, sends the whole history once and single changes after, pulls the
// changes of other machines and keeps the custom landing-page template in step. Entries and the template travel
// encrypted under the pass phrase of the keychain item "sync". Deciding when to sync belongs to QVSyncDriver.
// Requests run on worker threads; every completion runs on the main thread, and not at all once the client is gone.
class QVSync : public QObject
{
    Q_OBJECT
public:
    struct Reply
    {
        QJsonObject body;
        std::optional<Error> error;  // set when the request failed: no answer, a status outside 2xx, no JSON object
        int statusCode = 0;          // 0 when no answer arrived
    };
    using Completion = std::function<void(const Reply &reply)>;

    explicit QVSync(SyncContext &context, QObject *parent = nullptr);

    // The token of the moment, kept in the keychain across runs; empty when signed out. The first read of each
    // secret asks the keychain and blocks; later ones answer from memory.
    QString token() const;
    bool isSignedIn() const;
    // From the main thread: keeps the token and stores it in the keychain without waiting; an empty token signs out
    // and removes the item.
    void setToken(const QString &token);
    // The keychain's pass phrase; empty when there is none.
    QString passPhrase() const;
    // From the main thread, as setToken.
    void setPassPhrase(const QString &passPhrase);

    void authenticate(const QString &userName, const QString &password, Completion completion);
    void getUser(Completion completion);
    void getUpdates(Completion completion);
    // Without a pass phrase nothing is sent and the completion is never called (the user is told).
    void sendInitialData(Completion completion, QList<QVariantMap> entries);
    void sendUpdate(Completion completion, QVariantMap entry, const QString &action);
    // Sends the medium thumbnail of a new upload, when the preview images travel with the sync.
    void updatePreview(const QString &identifier);
    // The token is dropped when the request has ended, whether it succeeded or not; then done runs.
    void logout(std::function<void()> done = {});

    void doSyncLandingPage();
    void updateLandingPage();
    void checkForLandingPageUpdate();

    bool syncPreviewImages() const;
    void setSyncPreviewImages(bool on);
    bool isLandingPageSynced() const;
    void syncLandingPage(bool on);

    SyncContext &context() const;

    // The JSON text of an entry as the service keeps it (encrypted): compact.
    static QString entryJson(const QVariantMap &entry);

private:
    using Fields = QList<std::pair<QString, QString>>;

    void send(const QByteArray &method, const QString &path, const Fields &fields, bool authorize,
              const QString &logName, Completion completion);
    // Tells the user and returns nothing when the keychain has no pass phrase.
    std::optional<QString> requirePassPhrase() const;
    void storeLandingPageVersion(const QJsonObject &reply);
    void sendPreview(const QString &identifier);

    struct Secret
    {
        QString value;
        bool read = false;
    };
    QString cached(const QString &account, Secret &secret) const;
    void store(const QString &account, Secret &secret, const QString &value);

    SyncContext &m_context;
    mutable QMutex m_mutex;
    mutable Secret m_token;
    mutable Secret m_passPhrase;
};
