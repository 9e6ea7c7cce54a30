#pragma once

#include "platform/base/NotificationCenter.h"
#include "upload/links/LinkShortener.h"
#include "upload/engine/UploadStaging.h"

class UploadHost;

#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// The upload engine: one object per upload, never reused (a connection test or remote delete has a frame of its
// own, upload/contract/TestAndDeleteFrame.h).
// Create it with create(), set the flags that describe the item, then call one of the upload operations.
// It lives while its caller or any work it queued holds it, and observes "abortUpload" as long as it lives.
class UploadEngine : public std::enable_shared_from_this<UploadEngine>
{
public:
    static std::shared_ptr<UploadEngine> create();
    UploadEngine(const UploadEngine &) = delete;
    UploadEngine &operator=(const UploadEngine &) = delete;

    // Flags describing the item, set before the upload.
    std::optional<bool> screenshot() const;  // absent: the record carries no "isScreenshot"
    void setScreenshot(std::optional<bool> screenshot);
    bool legacyScreenshot() const;
    void setLegacyScreenshot(bool legacyScreenshot);
    // The watched file a legacy screenshot's upload was copied from, removed in its place when the settings say so.
    QString legacyScreenshotOriginal() const;
    void setLegacyScreenshotOriginal(const QString &path);
    bool doNotRemove() const;
    void setDoNotRemove(bool doNotRemove);
    bool recording() const;
    void setRecording(bool recording);
    bool forceShorten() const;
    void setForceShorten(bool forceShorten);
    bool base64Shorten() const;
    void setBase64Shorten(bool base64Shorten);

    QString uploadPath() const;
    void setUploadPath(const QString &path);
    QString connectionId() const;
    void setConnectionId(const QString &connectionId);
    QHash<QString, QString> shortenedUrls() const;
    void setShortenedUrls(const QHash<QString, QString> &shortenedUrls);

    bool abortUpload() const;
    void setAbortUpload(bool abortUpload);
    // The same flag, for blocking transfers that poll it while they wait.
    const std::atomic<bool> &abortFlag() const { return m_abortUpload; }
    bool userInitiatedAbort() const;
    // The ticket of the busy flag this upload holds; 0 when it holds none.
    quint64 busyTicket() const;

    // Asks for the connection when "alwaysAskForConnection" is on, else uses the active one.
    void upload(const QString &path);
    void upload(const QString &path, const QString &connectionKey);
    // Returns at once; the outcome arrives as notifications, alerts, the "uploadEnd" record and the run-time flags.
    void upload(const QString &path, const QString &connectionKey, bool skipLandingPage, bool skipURLShortener);
    // The "abortUpload" handler.
    void abort();
    // The "uploadInProgress" record of an item uploaded under the file name.
    static QVariantMap inProgressRecord(const QString &filename);

    // Whether the active (or the given) connection carries the credentials its type needs. From the main thread;
    // checked runs on the main thread after the call returned, once the keyring answered.
    void checkCredentials(std::function<void(bool present)> checked) const;
    void checkCredentialsWith(const QString &connectionKey, std::function<void(bool present)> checked) const;
    // The record stored under the key, with its "key" filled in; empty when there is none.
    QVariantMap connectionWithKey(const QString &connectionKey) const;
    // The program around the upload (upload/UploadHost.h), as it was handed to upload/ at launch.
    UploadHost &host() const;

    // Puts the link (with "#" and the hash when one is given) on the clipboard; with shortener, replaces it a
    // moment later by its short link, which this engine remembers for the next copy of the same link.
    void copySuccessUrl(const QString &url, bool shortener, const QString &hash = {});
    // A dropped link: copied and shortened with the user notification "URL has been shortened!".
    void shorten(const QString &link);
    // Blocking: never on the main thread.
    LinkShortener::Result getShortenedURL(const QString &link) const;
    // Writes "<application support><identifier>-medium.png" and removes a screenshot when its rules say so,
    // then runs cleanup(). Blocks: never on the main thread.
    void makeThumbnailAndSaveItSomewhere(const QString &path, const QString &identifier, bool screenshot,
                                         bool removeScreenshot, bool isVideo);
    // Deletes the file only when it lies inside the application-support folder.
    void removeTemporaryFile(const QString &path);
    // Closes every upload path: the retry entry of a failed upload, the share archive, the busy flag.
    void cleanup();
    // The end of an upload that failed after it started: cleanup(), then the next queued file, unless the user stopped
    // this one (the abort goes on with the queue itself).
    void cleanupAfterFailure();

    // The upload's own private folder for everything it makes and sends (the archive of a folder, a converted page,
    // the copies, a landing page); made on first use. Its path is empty, with the reason, when it cannot be made.
    UploadStaging::Folder stagingFolder();
    // Removes the staging folder with all it holds; the upload's end, whichever way it ends, calls this.
    void removeTemporaryFiles();
    // An archive handed over by the share extension, deleted by cleanup() on every path.
    void setDeleteZipAfterUpload(const QString &path);

private:
    UploadEngine();
    QString activeConnectionKey() const;
    void askForConnection(const QString &path);
    // The upload after its checks: marks it started and hands it to the preparation.
    void start(const QString &connectionKey, const QVariantMap &connection, bool skipLandingPage, bool skipURLShortener);
    bool queueWhileUploading(const QString &path);
    // The item shows as the running upload while its credentials are checked, when no other upload runs: between two
    // files of a queue the list would otherwise show a waiting file first, and this one nowhere. Main thread.
    void showAsRunning(const QString &path);
    void stopShowingAsRunning();
    static void goOnAfterRefusal();
    void recordForRetry();
    void copyShortLink(const QString &link);

    NotificationCenter::Observer m_abortObserver;
    std::atomic<bool> m_abortUpload{false};
    std::atomic<bool> m_userInitiatedAbort{false};
    std::atomic<bool> m_legacyScreenshot{false};
    std::atomic<bool> m_doNotRemove{false};
    std::atomic<bool> m_recording{false};
    std::atomic<bool> m_forceShorten{false};
    std::atomic<bool> m_base64Shorten{false};

    mutable QMutex m_mutex;
    std::optional<bool> m_screenshot;
    QString m_deleteZipAfterUpload;
    QString m_legacyScreenshotOriginal;
    QString m_uploadPath;
    QString m_connectionId;
    QHash<QString, QString> m_shortenedUrls;
    QString m_stagingFolder;
    std::atomic<quint64> m_busyTicket{0};
    QVariantMap m_shownAsRunning;
};
