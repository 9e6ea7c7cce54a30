/*
 * Deletes history entries from the sshd peer with deleteFromServer and checks, for each case, the
 * returned decision, which remote files remain and whether local thumbnails go. SetUp makes a
 * folder outside the connection's folder and a landing folder inside it. It then writes the
 * uploaded file, a sibling, a victim outside, two landing files and two thumbnails, and it
 * remembers the folder's permissions so TearDown can restore them after a read-only case. The
 * entry helper builds an scp history record whose uploadedTo and connection vary by case. Each
 * case's expected survivors are all files minus the ones it lists as gone.
 */
#include "tests/connectors/ssh/transport/SshTransportFixture.h"

#include "core/connections/ConnectionFields.h"
#include "core/CoreStrings.h"
#include "platform/files/FileLocations.h"
#include "upload/status/UploadBusyFlag.h"
#include "upload/UploadStrings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>

namespace {

const QString notDeleted = QStringLiteral("The shared file could not be deleted from the server.");

}

// History entries deleted from the test sshd through the engine: exactly what the entry names goes, and only once
// the server has confirmed is the entry reported deleted.
class SshHistoryDeleteTest : public SshTransportFixture
{
protected:
    void SetUp() override
    {
        SshTransportFixture::SetUp();
        // Its folders are on the peer.
        SKIP_WITHOUT_SSH_PEER();
        m_outside = makeRemoteFolder(QStringLiteral("outside-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
        m_landing = makeRemoteFolder(QDir(m_remoteFolder).dirName() + QStringLiteral("/landing"));
        m_folderPermissions = QFile::permissions(m_remoteFolder);
        // Thumbnails go into the application support folder under names that begin with the
        // entry's identifier item-1.
        for (const QString &path : allFiles() + thumbnails())
            writeFileAt(path);
    }

    void TearDown() override
    {
        // Restored first, so a read-only case cannot keep the base TearDown or the next SetUp from
        // writing to the folder.
        QFile::setPermissions(m_remoteFolder, m_folderPermissions);
        SshTransportFixture::TearDown();
    }

    // Written by the test, not the server's user; that user may still remove them from its own folders.
    static void writeFileAt(const QString &path)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write("contents");
    }

    QString file() const { return m_remoteFolder + QStringLiteral("/shot.png"); }
    QString sibling() const { return m_remoteFolder + QStringLiteral("/sibling.png"); }
    QString victim() const { return m_outside + QStringLiteral("/victim.png"); }
    QStringList landingFiles() const
    {
        return {m_landing + QStringLiteral("/index.html"), m_landing + QStringLiteral("/shot.png")};
    }
    QStringList allFiles() const { return QStringList{file(), sibling(), victim()} + landingFiles(); }
    static QStringList thumbnails()
    {
        const QString folder = FileLocations::applicationSupportDirectory();
        return {folder + QStringLiteral("item-1-medium.png"), folder + QStringLiteral("item-1.tiff")};
    }
    // Keeps the input order, so comparing it with kept also checks the order that allFiles gives.
    static QStringList existing(const QStringList &paths)
    {
        QStringList found;
        std::copy_if(paths.cbegin(), paths.cend(), std::back_inserter(found),
                     [](const QString &path) { return QFileInfo::exists(path); });
        return found;
    }

    // Defaults to the test connection key; the "deleted-connection" case passes a key that names
    // no connection.
    static QVariantMap entry(const QString &uploadedTo, const QString &connection = QString::fromLatin1(sshKey))
    {
        return {{CoreStrings::identifier, QStringLiteral("item-1")},
                {CoreStrings::originalFilename, QStringLiteral("shot.png")},
                {CoreStrings::connection, connection},
                {CoreStrings::uploadType, ConnectionFields::Type::scp},
                {CoreStrings::uploadedTo, uploadedTo}};
    }

    QString m_outside;
    QString m_landing;
    QFile::Permissions m_folderPermissions;
};

TEST_F(SshHistoryDeleteTest, DeletesOnlyWhatTheEntryNames)
{
    SKIP_WITHOUT_SSH_PEER();
    struct Case
    {
        const char *what;
        std::function<QVariantMap()> entry;
        bool readOnlyFolder;
        // Compared with deleteFromServer's result: true lets the entry leave the history, false
        // keeps it.
        std::optional<bool> removeEntry;
        std::function<QStringList()> gone;
        QString alert;
        QString informativeText;  // empty: not checked
    };
    const Case cases[] = {
        {"the uploaded file", [this] { return entry(file()); }, false, true, [this] { return QStringList{file()}; },
         {}, {}},
        {"the landing-page folder with its files", [this] { return entry(m_landing); }, false, true,
         [this] { return landingFiles() << m_landing; }, {}, {}},
        {"a path climbing out of the connection's folder",
         [this] { return entry(m_remoteFolder + QStringLiteral("/../") + QDir(m_outside).dirName() +
                               QStringLiteral("/victim.png")); },
         false, false, {}, notDeleted, {}},
        {"an absolute path elsewhere", [this] { return entry(victim()); }, false, false, {}, notDeleted, {}},
        {"a file inside the landing folder", [this] { return entry(landingFiles().first()); }, false, false, {},
         notDeleted, {}},
        {"the connection's folder itself", [this] { return entry(m_remoteFolder); }, false, false, {}, notDeleted,
         {}},
        {"a server that refuses", [this] { return entry(file()); }, true, false, {},
         QStringLiteral("An error occurred!"), notDeleted},
        // Nothing can delete the file any more: the entry may only leave the history, and the file stays.
        {"a connection deleted meanwhile", [this] { return entry(file(), QStringLiteral("deleted-connection")); },
         false, true, {}, QStringLiteral("shot.png cannot be deleted"),
         QStringLiteral("The connection which was used to upload the file does no longer exist.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        // Clearing every write bit makes the server's remove fail, so that row expects the generic
        // error alert with notDeleted as its text.
        if (c.readOnlyFolder)
            QFile::setPermissions(m_remoteFolder, m_folderPermissions & ~(QFile::WriteOwner | QFile::WriteUser |
                                                                          QFile::WriteGroup | QFile::WriteOther));
        const QStringList everything = allFiles() << m_landing;
        // Rows without a gone function expect every file to stay.
        const QStringList gone = c.gone ? c.gone() : QStringList();
        QStringList kept = everything;
        // Example: for the landing-page row, gone is the two landing files plus m_landing, so kept
        // is shot.png, sibling.png and the outside victim.
        kept.removeIf([&gone](const QString &path) { return gone.contains(path); });

        EXPECT_EQ(deleteFromServer(c.entry()), c.removeEntry);
        EXPECT_EQ(existing(everything), kept);
        // Thumbnails go with a confirmed delete only.
        EXPECT_EQ(existing(thumbnails()), gone.isEmpty() ? thumbnails() : QStringList());
        if (c.alert.isEmpty()) {
            EXPECT_TRUE(alerts().isEmpty()) << alerts().value(0).message.toStdString();
        } else {
            ASSERT_EQ(alerts().size(), 1);
            EXPECT_EQ(alerts().first().message, c.alert);
            if (!c.informativeText.isEmpty()) {
                EXPECT_EQ(alerts().first().informativeText, c.informativeText);
            }
        }
        TearDown();
    }
}

TEST_F(SshHistoryDeleteTest, DeletesAnUploadByTheRecordTheUploadMade)
{
    SKIP_WITHOUT_SSH_PEER();
    waitUntilDone(upload(writeFile(QStringLiteral("report.txt"), "quarterly"), QString::fromLatin1(sshKey)));
    ASSERT_EQ(posted(CoreStrings::uploadEnd).size(), 1);
    const QVariantMap record = posted(CoreStrings::uploadEnd).first().userInfo;
    const QString uploadedTo = record.value(UploadStrings::uploadedTo).toString();
    ASSERT_TRUE(QFileInfo::exists(uploadedTo));

    // The uploadEnd userInfo serves directly as the history entry.
    EXPECT_EQ(deleteFromServer(record), true);
    EXPECT_FALSE(QFileInfo::exists(uploadedTo));
    // The sibling shows that only the named file went.
    EXPECT_TRUE(QFileInfo::exists(sibling()));
}

// Deleting takes no busy flag: it goes ahead while an upload runs and leaves that upload's flag alone.
TEST_F(SshHistoryDeleteTest, GoesAheadWhileAnUploadRuns)
{
    SKIP_WITHOUT_SSH_PEER();
    const quint64 running = UploadBusyFlag::acquire();
    ASSERT_NE(running, 0u);
    EXPECT_EQ(deleteFromServer(entry(file())), true);
    EXPECT_FALSE(QFileInfo::exists(file()));
    // Still 0 because running holds the flag: the delete neither took it nor freed it.
    EXPECT_EQ(UploadBusyFlag::acquire(), 0u);
    UploadBusyFlag::releaseLater(running);
    flushMainThread();
}

// The frame's checks stop the delete before the server: the entry stays.
TEST_F(SshHistoryDeleteTest, OfflineKeepsTheEntry)
{
    SKIP_WITHOUT_SSH_PEER();
    setOnline(false);
    // false: the offline check stops the delete, so the entry stays in the history.
    EXPECT_EQ(deleteFromServer(entry(file())), false);
    EXPECT_TRUE(QFileInfo::exists(file()));
    ASSERT_EQ(alerts().size(), 1);
    EXPECT_EQ(alerts().first().message, QStringLiteral("There seems to be no Internet connection available right now."));
}
