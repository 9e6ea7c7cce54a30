#pragma once

#include "upload/UploadValues.h"

#include <QString>
#include <QVariantMap>

#include <atomic>
#include <optional>

class ConnectionStore;

// One upload as its transport sees it: the prepared values, the link slot, the little of the program a transport
// needs, and the operations with which the transport reports progress and ends. Safe from any thread.
class TransportJob
{
public:
    // How a progress callback turns bytes into a percentage: cut off (most transports) or rounded (SSH).
    enum class Rounding { Truncate, Nearest };

    // What the transport adds to the UploadRecord.
    struct Result
    {
        QString uploadType;  // empty: the connection's type
        QString uploadedTo;  // the remote path or object name, as the transport's delete needs it
        QString url;  // empty: the link slot
        QString directUrl;  // empty: the link slot
        QString localUrl;  // the local file that was sent
        QVariantMap extras;  // the transport's own keys ("driveIdentifier", "b2_fileId", "landingPageFolder", ...)
    };

    static inline const QString landingFolderErrorText =
        QStringLiteral("Please disable upload landing pages to work around this error, or reinstall Ferrywing. "
                       "(Error: Sandbox denied access to temoporary folder.)");

    virtual ~TransportJob() = default;

    virtual const UploadValues &values() const = 0;
    // The abort flag: the transport stops when it is set.
    virtual bool aborted() const = 0;
    // The same flag, for blocking transfers that poll it while they wait.
    virtual const std::atomic<bool> &abortFlag() const = 0;
    // Whether the item is a screenshot; absent when the caller did not say.
    virtual std::optional<bool> screenshot() const = 0;
    // The program's connections, where a transport stores what it learnt about its own (tokens, a cloud's account).
    virtual ConnectionStore &connectionStore() const = 0;
    // The record stored under the key, with its "key" filled in; empty when there is none.
    virtual QVariantMap connectionWithKey(const QString &connectionKey) const = 0;

    // The link slot: the public link, written by the transport, read by the completion.
    virtual void setLink(const QString &link) = 0;
    virtual QString link() const = 0;

    // The early copy: the notification "URL copied to clipboard" (unless notifications are off) and the link,
    // with the hash when values().appendHash.
    virtual void copyLinkEarly() = 0;
    // The file to send without a landing page: the file staged as remoteFileName() in the upload's own staging folder,
    // or the archive or converted page already made there. nullopt when it cannot be staged; the job has then failed.
    virtual std::optional<QString> stageCopy() = 0;
    // The landing page's folder "<folderName>" in the staging folder with the file staged as remoteFileName()
    // and the page as "index.html"; all of it goes when the upload ends. The folder's path, or nullopt when staging
    // failed; the job has then failed (folderErrorText: the alert's text when the folder cannot be made).
    virtual std::optional<QString> stageLandingPage(const QString &folderName, const QString &page,
                                                    const QString &folderErrorText = landingFolderErrorText) = 0;

    // "updateMenuBarIcon" when the transfer starts.
    virtual void transferStarted() = 0;
    // Posts the percentage ("setUploadPercentage", and every iconStep-th on the menu bar icon); false when the
    // upload was aborted and the transfer is to stop.
    virtual bool reportProgress(qint64 sent, qint64 total, Rounding rounding = Rounding::Truncate,
                                int iconStep = 10) = 0;

    // Success: the record goes out with "uploadEnd", the link is copied, the user told, the thumbnail made and the
    // temporary files removed. Does nothing when the upload was aborted meanwhile.
    virtual void complete(const Result &result) = 0;
    // Failure: the error icon, an alert with "OK", the abort flag, cleanup (the item is kept for retry).
    virtual void fail(const QString &message, const QString &informativeText) = 0;
};
