#include "core/history/QVUpload.h"

#include "core/connections/ConnectionStore.h"
#include "core/CoreStrings.h"
#include "core/history/UploadDeleter.h"
#include "platform/desktop/Alert.h"
#include "platform/base/Dispatch.h"
#include "platform/files/FileLocations.h"
#include "platform/base/Log.h"

#include <QFile>

#include <memory>
#include <utility>

namespace {

// Answers after the caller's call has returned, as the engine's deletes do.
void answerLater(UploadDeleter::Finished finished, bool deleted)
{
    Dispatch::main([finished = std::move(finished), deleted] { finished(deleted); });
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

QVUpload::QVUpload(QVariantMap data, Services services) : m_data(std::move(data)), m_services(std::move(services)) {}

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
    if (m_services.sendUpdate)
        m_services.sendUpdate({{CoreStrings::identifier, m_data.value(CoreStrings::identifier)}},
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
    const std::shared_ptr<UploadDeleter> deleter = m_services.deleter;
    if (!deleter) {
        FW_LOG_ERROR(QStringLiteral("No upload engine to delete with"));
        answerLater(std::move(finished), false);
        return;
    }

    deleter->deleteUpload(m_data, key, [identifier = m_data.value(CoreStrings::identifier).toString(),
                                        finished = std::move(finished)](bool deleted) {
        if (deleted)
            removeThumbnails(identifier);
        finished(deleted);
    });
}

QString QVUpload::connectionKey() const
{
    const QVariantMap connections = m_services.connections.getConnections();
    const QString key = connections.value(m_data.value(CoreStrings::connection).toString())
                            .toMap()
                            .value(CoreStrings::key)
                            .toString();
    if (!key.isEmpty() || !m_data.value(CoreStrings::hasBeenSynced).toBool())
        return key;
    // An entry from another machine: the same account here, under its own connection key.
    return m_services.deleter ? m_services.deleter->sameAccountConnection(m_data) : QString();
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
