#pragma once

#include "upload/UploadValues.h"

#include <QMutex>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <memory>
#include <optional>

class UploadEngine;

// One upload as its transport sees it: the prepared values, the engine, the link slot, and the operations with
// which the transport reports progress and ends. Safe from any thread; it keeps the engine alive.
class UploadJob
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

    UploadJob(std::shared_ptr<UploadEngine> engine, UploadValues values);
    ~UploadJob();
    UploadJob(const UploadJob &) = delete;
    UploadJob &operator=(const UploadJob &) = delete;

    const UploadValues &values() const;
    UploadEngine &engine() const;
    // The engine's abort flag: the transport stops when it is set.
    bool aborted() const;

    // The link slot: the public link, written by the transport, read by the completion.
    void setLink(const QString &link);
    QString link() const;

    // The early copy: the notification "URL copied to clipboard" (unless notifications are off) and the link,
    // with the hash when values().appendHash.
    void copyLinkEarly();
    // The file to send without a landing page: the file staged as remoteFileName() in the upload's own staging folder, or
    // the archive or converted page already made there. nullopt when it cannot be staged; the job has then failed.
    std::optional<QString> stageCopy();
    // The landing page's folder "<folderName>" in the staging folder with the file staged as remoteFileName()
    // and the page as "index.html"; all of it goes when the upload ends. The folder's path, or nullopt when staging
    // failed; the job has then failed (folderErrorText: the alert's text when the folder cannot be made).
    std::optional<QString> stageLandingPage(const QString &folderName, const QString &page,
                                            const QString &folderErrorText = landingFolderErrorText);

    static inline const QString landingFolderErrorText =
        QStringLiteral("Please disable upload landing pages to work around this error, or reinstall Ferrywing. "
                       "(Error: Sandbox denied access to temoporary folder.)");

    // "updateMenuBarIcon" when the transfer starts.
    void transferStarted();
    // Posts the percentage ("setUploadPercentage", and every iconStep-th on the menu bar icon); false when the
    // upload was aborted and the transfer is to stop.
    bool reportProgress(qint64 sent, qint64 total, Rounding rounding = Rounding::Truncate, int iconStep = 10);

    // Success: the record goes out with "uploadEnd", the link is copied, the user told, the thumbnail made and the
    // temporary files removed. Does nothing when the upload was aborted meanwhile.
    void complete(const Result &result);
    // Failure: the error icon, an alert with "OK", the abort flag, cleanup (the item is kept for retry).
    void fail(const QString &message, const QString &informativeText);

private:
    // Places the upload file into folder as remoteFileName() (a hard link where it can, see StagedFile); nullopt
    // (the job has failed with informativeText, or the reason when it is empty) when it cannot.
    std::optional<QString> stageUploadFile(const QString &folder, const QString &informativeText);
    bool beginEnding();
    // The history record of a finished upload, all but the item's hash.
    QVariantMap record(const Result &result, const QString &identifier) const;

    const std::shared_ptr<UploadEngine> m_engine;
    const UploadValues m_values;
    mutable QMutex m_linkMutex;
    QString m_link;
    std::atomic<bool> m_ended{false};
};
