#include "upload/engine/UploadJob.h"

#include "core/CoreEvents.h"
#include "core/CoreSettings.h"
#include "core/SecureDefaults.h"
#include "platform/desktop/Alert.h"
#include "platform/security/Crypto.h"
#include "platform/base/Dispatch.h"
#include "platform/base/Log.h"
#include "platform/files/PrivateFiles.h"
#include "platform/files/StagedFile.h"
#include "platform/plist/UserDefaults.h"
#include "platform/desktop/UserNotifications.h"
#include "upload/status/UploadBusyFlag.h"
#include "upload/status/MenuBarIcon.h"
#include "upload/engine/RunningUploads.h"
#include "upload/engine/UploadEngine.h"
#include "upload/UploadEvents.h"
#include "upload/UploadHost.h"
#include "upload/UploadSettings.h"
#include "upload/engine/UploadStaging.h"
#include "upload/UploadStrings.h"

#include <QDir>

namespace {

constexpr int identifierLength = 32;

bool notificationsOff()
{
    return SecureDefaults::shared().value(CoreSettings::notifications);
}

// Thumbnails and file removal block; a transport that ends on the main thread must not wait for them.
void offMainThread(Dispatch::Work work)
{
    if (Dispatch::isMainThread())
        Dispatch::global(Dispatch::Priority::Low, std::move(work));
    else
        work();
}

// The files of a finished upload: the thumbnail (which runs cleanup and so removes the staging folder) or cleanup,
// then a temporary item of the program's own, such as text handed over by another program. A screen recording is
// kept: it stays in the application-support folder after its upload.
void finishFiles(UploadEngine &engine, const UploadValues &values, const QString &identifier)
{
    if (values.isImage || values.isPDF || values.isMovie) {
        engine.makeThumbnailAndSaveItSomewhere(values.itemPath, identifier, engine.screenshot().value_or(false),
                                               values.removeLegacyScreenshot, values.isMovie);
    } else {
        engine.cleanup();
    }
    if (!engine.recording())
        engine.removeTemporaryFile(values.uploadFile);
    UploadBusyFlag::releaseLater(engine.busyTicket());
}

// Success, off the main thread: the link is copied, the record with the item's hash goes out with "uploadEnd" (whose
// handler tells the user), then the files are finished. The clipboard is written on the main thread, so the copy is
// queued first: else the link would wait there for the history and the settings to reach the disk. The upload stops
// being the running one in the same step on the main thread that stores it in the history and starts the next file of
// a queue: a list drawn in between would show it nowhere, or a waiting file first.
void announceSuccess(UploadEngine &engine, const UploadValues &values, QVariantMap uploadRecord, const QString &copied)
{
    const QString hash = values.fileHash.result();
    if (!hash.isEmpty())
        uploadRecord.insert(UploadStrings::fileHash, hash);
    engine.copySuccessUrl(copied, values.shortener, values.appendHash ? hash : QString());
    Dispatch::main([&host = engine.host(), uploadRecord] {
        host.setUploadInProgress({});
        CoreEvents::uploadEnd(uploadRecord);
        CoreEvents::setStatusMenubarIcon(UploadStrings::menuSuccess);
    });
    finishFiles(engine, values, uploadRecord.value(UploadStrings::identifier).toString());
}

// While a queue goes on, the alert may come long after the file was handed over among others: it names the file.
QString failureText(const QString &informativeText, const QString &name)
{
    if (SecureDefaults::shared().value(CoreSettings::queue).isEmpty())
        return informativeText;
    const QString notUploaded = QStringLiteral("%1 was not uploaded.").arg(name);
    return informativeText.isEmpty() ? notUploaded : informativeText + QStringLiteral("\n\n") + notUploaded;
}

int percentage(qint64 sent, qint64 total, UploadJob::Rounding rounding)
{
    if (total <= 0)
        return 100;
    const float fraction = static_cast<float>(sent) / static_cast<float>(total);
    if (rounding == UploadJob::Rounding::Nearest)
        return static_cast<int>(static_cast<double>(fraction) * 100.0 + 0.5);
    return static_cast<int>(fraction * 100);
}

}

UploadJob::UploadJob(std::shared_ptr<UploadEngine> engine, UploadValues values)
    : m_engine(std::move(engine)), m_values(std::move(values))
{
    RunningUploads::add(*m_engine);
}

UploadJob::~UploadJob()
{
    // A transport the quit stopped ends without ending its job: its staged files go now, and its item is kept for
    // retry. An abort by the user has cleaned up already.
    if (!m_ended && aborted() && !m_engine->userInitiatedAbort())
        m_engine->cleanup();
    RunningUploads::remove(*m_engine);
}

const UploadValues &UploadJob::values() const
{
    return m_values;
}

UploadEngine &UploadJob::engine() const
{
    return *m_engine;
}

const std::atomic<bool> &UploadJob::abortFlag() const
{
    return m_engine->abortFlag();
}

std::optional<bool> UploadJob::screenshot() const
{
    return m_engine->screenshot();
}

ConnectionStore &UploadJob::connectionStore() const
{
    return m_engine->host().connectionStore();
}

QVariantMap UploadJob::connectionWithKey(const QString &connectionKey) const
{
    return m_engine->connectionWithKey(connectionKey);
}

bool UploadJob::aborted() const
{
    return m_engine->abortUpload();
}

void UploadJob::setLink(const QString &link)
{
    QMutexLocker lock(&m_linkMutex);
    m_link = link;
}

QString UploadJob::link() const
{
    QMutexLocker lock(&m_linkMutex);
    return m_link;
}

void UploadJob::copyLinkEarly()
{
    if (!notificationsOff())
        UserNotifications::deliver(QStringLiteral("URL copied to clipboard"),
                                   QStringLiteral("The upload is still running..."));
    m_engine->copySuccessUrl(link(), m_values.shortener, m_values.appendHash ? m_values.fileHash.result() : QString());
}

std::optional<QString> UploadJob::stageCopy()
{
    // The archive of a folder and a converted page were made in the staging folder, and a shared file is private
    // and ours already: they are sent as they are.
    if (m_values.isDirectory || m_values.converted || m_values.shared)
        return m_values.uploadFile;
    const UploadStaging::Folder staging = m_engine->stagingFolder();
    if (staging.path.isEmpty()) {
        fail(QStringLiteral("Unable to create temporary folder"), staging.error);
        return std::nullopt;
    }
    return stageUploadFile(staging.path, {});
}

std::optional<QString> UploadJob::stageLandingPage(const QString &folderName, const QString &page,
                                                   const QString &folderErrorText)
{
    const UploadStaging::Folder staging = m_engine->stagingFolder();
    const QString folder = staging.path + QLatin1Char('/') + folderName;
    if (staging.path.isEmpty() || !QDir().mkdir(folder)) {
        FW_LOG_ERROR(QStringLiteral("error: unable to create %1 %2").arg(folder, staging.error));
        fail(QStringLiteral("Unable to create temporary folder"), folderErrorText);
        return std::nullopt;
    }
    if (!stageUploadFile(folder, QStringLiteral("Please disable upload landing pages to work around this error, or "
                                               "reinstall Ferrywing.")))
        return std::nullopt;

    const QString index = folder + QStringLiteral("/index.html");
    QString error;
    if (!PrivateFiles::write(index, page.toUtf8(), &error)) {
        FW_LOG_ERROR(QStringLiteral("Unable to write %1: %2").arg(index, error));
        fail(QStringLiteral("Unable to write the landing page"), error);
        return std::nullopt;
    }
    return folder;
}

// The staged file keeps the upload file's mode: the staging folder is private, and a private file stays private.
std::optional<QString> UploadJob::stageUploadFile(const QString &folder, const QString &informativeText)
{
    const QString staged = folder + QLatin1Char('/') + m_values.remoteFileName();
    const QString reason = StagedFile::place(m_values.uploadFile, staged);
    if (reason.isEmpty())
        return staged;
    FW_LOG_ERROR(QStringLiteral("error: %1").arg(reason));
    fail(QStringLiteral("Unable to copy file to temporary folder"), informativeText.isEmpty() ? reason : informativeText);
    return std::nullopt;
}

void UploadJob::transferStarted()
{
    MenuBarIcon::update();
}

bool UploadJob::reportProgress(qint64 sent, qint64 total, Rounding rounding, int iconStep)
{
    const int percent = percentage(sent, total, rounding);
    UploadEvents::setUploadPercentage(percent);
    if (percent > 0 && percent % iconStep == 0)
        Dispatch::main([percent] { CoreEvents::updateMenuBarIconWithPercentage(percent); });
    if (!aborted())
        return true;
    MenuBarIcon::setStatus(UploadStrings::menuError);
    return false;
}

void UploadJob::complete(const Result &result)
{
    if (!beginEnding() || aborted())
        return;
    const QVariantMap uploadRecord = record(result, Crypto::randomString(identifierLength));
    const QString copied = link().isEmpty() ? uploadRecord.value(UploadStrings::url).toString() : link();
    // The record carries the item's hash, which may still be worked out beside a transfer that outran it: a transport
    // that ends on the main thread does not wait for it there.
    offMainThread([engine = m_engine, values = m_values, uploadRecord, copied] {
        announceSuccess(*engine, values, uploadRecord, copied);
    });
}

void UploadJob::fail(const QString &message, const QString &informativeText)
{
    if (!beginEnding())
        return;
    const QString &name = m_values.originalFilename;
    FW_LOG_WARNING(QStringLiteral("%1 was not uploaded: %2 %3").arg(name, message, informativeText));
    MenuBarIcon::setStatus(UploadStrings::menuError);
    Alert::show({message, failureText(informativeText, name)});
    m_engine->setAbortUpload(true);
    m_engine->cleanupAfterFailure();
}

// A transport ends once; a second end (say a failure reported after the completion) changes nothing.
bool UploadJob::beginEnding()
{
    const bool first = !m_ended.exchange(true);
    if (!first)
        FW_LOG_WARNING(QStringLiteral("The upload of %1 has already ended").arg(m_values.originalFilename));
    return first;
}

QVariantMap UploadJob::record(const Result &result, const QString &identifier) const
{
    QVariantMap uploadRecord{
        {UploadStrings::url, result.url.isEmpty() ? link() : result.url},
        {UploadStrings::directUrl, result.directUrl.isEmpty() ? link() : result.directUrl},
        {UploadStrings::originalFilename, m_values.originalFilename},
        {UploadStrings::uploadType, result.uploadType.isEmpty() ? m_values.connectionType : result.uploadType},
        {UploadStrings::uploadedTo, result.uploadedTo},
        {UploadStrings::connection, m_values.connectionKey},
        {UploadStrings::identifier, identifier},
        {UploadStrings::isDirectory, m_values.isDirectory},
        {UploadStrings::isImage, m_values.isImage},
        {UploadStrings::shortener, m_values.shortener},
        {UploadStrings::localUrl, result.localUrl},
    };
    if (const std::optional<bool> screenshot = m_engine->screenshot())
        uploadRecord.insert(UploadStrings::isScreenshot, *screenshot);
    uploadRecord.insert(result.extras);
    return uploadRecord;
}
