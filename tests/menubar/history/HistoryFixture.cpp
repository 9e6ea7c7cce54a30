/*
 * Resets the shared state that every history test starts from and gives helpers to fill the store.
 * SetUp puts the default secret back into SecureDefaults, empties and saves the shared history
 * store, and removes the queue, aborted, uploading and deletion-alert settings. It also saves an
 * empty connection list and makes sure the application-support folder exists. It then installs a
 * fake server delete and starts recording notifications. TearDown undoes the recording and the
 * services in the reverse order. addUpload and writeThumbnail put rows and thumbnails where the
 * window reads them, and storedNames reads the store back in its own order.
 */
#include "core/CoreSettings.h"
#include "tests/menubar/history/HistoryFixture.h"

#include "core/CoreStrings.h"
#include "core/history/HistoryStore.h"
#include "core/SecureDefaults.h"
#include "menubar/MenubarSettings.h"
#include "platform/files/FileLocations.h"
#include "platform/plist/UserDefaults.h"
#include "upload/UploadStrings.h"

#include <QDir>
#include <QUuid>

void HistoryFixture::SetUp()
{
    SecureDefaults::shared().setSecret(SecureDefaults::defaultSecret());
    HistoryStore::sharedInstance().clearDatabase();
    HistoryStore::sharedInstance().save();
    UserDefaults &defaults = UserDefaults::standard();
    for (const QString &key : {CoreSettings::queue.key, CoreSettings::aborted.key, CoreSettings::isUploading.key,
                               MenubarSettings::suppressDeletionAlert.key})
        defaults.remove(key);
    m_delegate.connectionStore().saveConnections({});
    QDir(FileLocations::applicationSupportDirectory()).mkpath(QStringLiteral("."));
    // Only the first service slot is filled. It logs each record it is asked to delete, then
    // answers at once with m_serverConfirms, or keeps the callback in m_pendingDelete when
    // m_answerLater is set so the test can answer later. The other two slots stay empty.
    UploadActions::setServices({
        [this](const QVariantMap &record, std::function<void(bool)> finished) {
            m_deleteRequests << record;
            if (m_answerLater)
                m_pendingDelete = std::move(finished);
            else
                finished(m_serverConfirms);
        },
        {},
        {},
    });
    startRecording();
}

void HistoryFixture::TearDown()
{
    stopRecording();
    // Clearing the services drops the fake delete, which captures this fixture, so it cannot be
    // called after the test has ended.
    UploadActions::setServices({});
}

QDateTime HistoryFixture::now()
{
    return QDateTime::currentDateTime();
}

Upload HistoryFixture::addUpload(const QString &name, qint64 age, const QVariantMap &extra)
{
    // Every field a history row reads is derived from the name. A fresh UUID gives each upload its
    // own thumbnail path. With the default age of 60 the date is one minute before now().
    QVariantMap record{{UploadStrings::originalFilename, name},
                       {UploadStrings::identifier, QUuid::createUuid().toString(QUuid::WithoutBraces)},
                       {UploadStrings::date, now().addSecs(-age)},
                       {UploadStrings::url, QStringLiteral("https://files.example/") + name},
                       {UploadStrings::directUrl, QStringLiteral("https://files.example/direct/") + name},
                       {UploadStrings::uploadedTo, QStringLiteral("/srv/files/") + name},
                       {UploadStrings::uploadType, QStringLiteral("scp")}};
    // Extra keys replace the defaults above. For example, uploadedTo "" gives a record with no
    // server path.
    for (auto entry = extra.begin(); entry != extra.end(); ++entry)
        record.insert(entry.key(), entry.value());
    HistoryStore &store = HistoryStore::sharedInstance();
    const std::optional<Upload> upload = store.newUploadFromDict(record);
    EXPECT_TRUE(upload.has_value());
    store.save();
    // EXPECT_TRUE only records the failure, so an empty Upload is returned and the test goes on.
    return upload.value_or(Upload());
}

void HistoryFixture::writeThumbnail(const Upload &upload, const QImage &image)
{
    // ASSERT_TRUE in a void helper returns from this helper only, not from the calling test.
    ASSERT_TRUE(image.save(UploadStrings::thumbnailFormat.arg(FileLocations::applicationSupportDirectory(),
                                                              upload.identifier)));
}

QStringList HistoryFixture::storedNames()
{
    QStringList names;
    for (const Upload &upload : HistoryStore::sharedInstance().uploadHistory())
        names << upload.originalFilename;
    return names;
}
