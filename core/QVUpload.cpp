#include "core/QVUpload.h"

#include "core/ConnectionFields.h"
#include "core/CoreStrings.h"
#include "core/QVAppDelegate.h"
#include "core/UploadDeleter.h"
#include "platform/Alert.h"
#include "platform/Dispatch.h"
#include "platform/FileLocations.h"
#include "platform/Log.h"

#include <QFile>
#include <QList>

#include <memory>
#include <utility>

namespace {

using Finished = std::function<void(bool deleted)>;
using Step = std::function<void(Finished)>;

// Answers after the caller's call has returned, as the engine's deletes do.
void answerLater(Finished finished, bool deleted)
{
    Dispatch::main([finished = std::move(finished), deleted] { finished(deleted); });
}

// One after the other: the file of a landing page lies inside the page's folder, and after a refused delete the
// next would be refused the same way, with a second alert.
void runInOrder(QList<Step> steps, Finished finished)
{
    if (steps.isEmpty()) {
        finished(true);
        return;
    }
    const Step step = steps.takeFirst();
    step([steps = std::move(steps), finished = std::move(finished)](bool deleted) mutable {
        if (!deleted) {
            finished(false);
            return;
        }
        runInOrder(std::move(steps), std::move(finished));
    });
}

using DeleteOne = void (UploadDeleter::*)(const QString &path, const QString &connectionKey, Finished finished);

// An S3, Azure, Cloud Files or product cloud upload with a landing page is the page's object and the file's object under it.
QList<Step> pageThenFileSteps(const std::shared_ptr<UploadDeleter> &deleter, DeleteOne deleteOne,
                              const QVariantMap &record, const QString &key)
{
    const QString uploadedTo = record.value(CoreStrings::uploadedTo).toString();
    const QString folder = record.value(CoreStrings::landingPageFolder).toString();
    const QStringList paths = folder.isEmpty() ? QStringList{uploadedTo}
                                               : QStringList{folder, QStringLiteral("%1/%2").arg(folder, uploadedTo)};
    QList<Step> steps;
    for (const QString &path : paths) {
        steps.append([deleter, deleteOne, path, key](Finished done) {
            ((*deleter).*deleteOne)(path, key, std::move(done));
        });
    }
    return steps;
}

// A B2 upload with a landing page is two file versions, the page's first.
QList<Step> b2Steps(const std::shared_ptr<UploadDeleter> &deleter, const QVariantMap &record, const QString &key)
{
    QList<std::pair<QString, QString>> files;
    const QString pageId = record.value(CoreStrings::b2LandingPageId).toString();
    if (!pageId.isEmpty())
        files.append({pageId, record.value(CoreStrings::b2LandingPageName).toString()});
    files.append({record.value(CoreStrings::b2FileId).toString(), record.value(CoreStrings::b2FileName).toString()});
    QList<Step> steps;
    for (const auto &[id, name] : files) {
        steps.append([deleter, id, name, key](Finished done) {
            deleter->deleteFromB2(id, name, key, std::move(done));
        });
    }
    return steps;
}

QList<Step> deleteSteps(const std::shared_ptr<UploadDeleter> &deleter, const QVariantMap &record, const QString &key)
{
    using namespace ConnectionFields::Type;
    const QString type = record.value(CoreStrings::uploadType).toString();
    if (type == s3 || type == customS3)
        return pageThenFileSteps(deleter, &UploadDeleter::deleteFromS3, record, key);
    if (type == azure)
        return pageThenFileSteps(deleter, &UploadDeleter::deleteFromAzure, record, key);
    if (type == rackspace)
        return pageThenFileSteps(deleter, &UploadDeleter::deleteFromRackspace, record, key);
    if (type == b2)
        return b2Steps(deleter, record, key);
    if (type == fwcloud)
        return pageThenFileSteps(deleter, &UploadDeleter::deleteFromFWCloud, record, key);
    if (type == drive) {
        return {[deleter, fileId = record.value(CoreStrings::driveIdentifier).toString(), key](Finished done) {
            deleter->deleteFromDrive(fileId, key, std::move(done));
        }};
    }
    return {[deleter, uploadedTo = record.value(CoreStrings::uploadedTo).toString(), key](Finished done) {
        deleter->deleteFromServer(uploadedTo, key, std::move(done));
    }};
}

// The identifier names the thumbnails inside the application-support folder; one that is no plain file name
// would name files elsewhere.
void removeThumbnails(const QString &identifier)
{
    if (identifier.isEmpty() || identifier.contains(QLatin1Char('/'))) {
        FW_LOG_WARNING(QStringLiteral("Keeping the thumbnails of the item \"%1\": no plain identifier").arg(identifier));
        return;
    }
    const QString folder = FileLocations::applicationSupportDirectory();
    for (const QString &format : {QStringLiteral("%1%2-medium.png"), QStringLiteral("%1%2.tiff")}) {
        const QString thumbnail = format.arg(folder, identifier);
        if (QFile::exists(thumbnail))
            QFile::remove(thumbnail);
    }
}

}

QVUpload::QVUpload(QVariantMap data) : m_data(std::move(data))
{
}

QVariant QVUpload::valueForKey(const QString &key) const
{
    return m_data.value(key);
}

bool QVUpload::fromSync() const
{
    return m_fromSync;
}

void QVUpload::setFromSync(bool fromSync)
{
    m_fromSync = fromSync;
}

void QVUpload::deleteFromServer(std::function<void(bool removeEntry)> finished)
{
    // Other machines hear of every delete, also of one refused below or one that came from them.
    QVAppDelegate::shared()->sendUpdate({{CoreStrings::identifier, m_data.value(CoreStrings::identifier)}},
                                        QStringLiteral("delete"));
    const QString key = connectionKey();
    if (key.isEmpty()) {
        explainNoConnection(std::move(finished));
        return;
    }
    // Gone already: nothing to ask the server, and the thumbnails stay.
    if (m_data.contains(CoreStrings::hasAlreadyBeenDeleted)) {
        answerLater(std::move(finished), true);
        return;
    }
    const std::shared_ptr<UploadDeleter> deleter = QVAppDelegate::shared()->uploadDeleter();
    if (!deleter) {
        FW_LOG_ERROR(QStringLiteral("No upload engine to delete with"));
        answerLater(std::move(finished), false);
        return;
    }

    runInOrder(deleteSteps(deleter, m_data, key), [identifier = m_data.value(CoreStrings::identifier).toString(),
                                  finished = std::move(finished)](bool deleted) {
        if (deleted)
            removeThumbnails(identifier);
        finished(deleted);
    });
}

QString QVUpload::connectionKey() const
{
    const QVariantMap connections = QVAppDelegate::shared()->connectionStore().getConnections();
    const QString key = connections.value(m_data.value(CoreStrings::connection).toString())
                            .toMap()
                            .value(CoreStrings::key)
                            .toString();
    if (!key.isEmpty() || !m_data.value(CoreStrings::hasBeenSynced).toBool())
        return key;
    // A product cloud entry from another machine: the same account here, under its own connection key.
    if (m_data.value(CoreStrings::uploadType).toString() == ConnectionFields::Type::fwcloud
        && m_data.contains(CoreStrings::fwcEmail)) {
        for (const QVariant &value : connections) {
            const QVariantMap record = value.toMap();
            const QString sameAccount = record.value(CoreStrings::key).toString();
            if (record.contains(ConnectionFields::Field::email)
                && record.value(ConnectionFields::Field::email) == m_data.value(CoreStrings::fwcEmail)
                && !sameAccount.isEmpty()) {
                return sameAccount;
            }
        }
    }
    return {};
}

// Nothing here can delete the file any more, so the entry may only leave the history: once the user has read why.
void QVUpload::explainNoConnection(std::function<void(bool removeEntry)> finished) const
{
    const QString name = m_data.value(CoreStrings::originalFilename).toString();
    const auto removeEntry = [finished = std::move(finished)](int) { finished(true); };
    if (!m_data.value(CoreStrings::hasBeenSynced).toBool()) {
        Alert::ask({QStringLiteral("%1 cannot be deleted").arg(name),
                    QStringLiteral("The connection which was used to upload the file does no longer exist.")},
                   removeEntry);
        return;
    }
    // The machine it came from deletes it when it hears of the delete through sync.
    if (m_fromSync) {
        Dispatch::main([removeEntry] { removeEntry(0); });
        return;
    }
    AlertRequest synchronized{
        QStringLiteral("%1 has been synchronized with Ferrywing Sync and will not directly be deleted").arg(name),
        QStringLiteral("You cannot directly delete files that have been synchronized from another device with "
                       "Ferrywing Sync. However, the device which this file has been uploaded from will try to delete "
                       "the file as soon as it synchronizes with Ferrywing Sync again.")};
    synchronized.informational = true;
    Alert::ask(synchronized, removeEntry);
}
