/*
 * Tests the first-run upgrades: moving an old history list from property-list defaults into the
 * SQLite history store, taking over a legacy landing page, and the welcome window that shows once.
 * The fixture builds defaults, secure settings, the history store and FirstRunUpgrades inside one
 * temporary folder, each built from the ones before it. The import tests check three outcomes:
 * whether the entries reach the store, whether the old list is emptied or kept, and whether the
 * oldHistoryImport marker is set. Without the marker, the import runs again on the next launch;
 * once it is set, the import never runs again.
 */
#include "core/CoreSettings.h"
#include "core/CoreStrings.h"
#include "core/upgrade/FirstRunUpgrades.h"
#include "core/history/HistoryStore.h"
#include "core/upgrade/QVWelcomeFerrywing4WindowController.h"
#include "core/SecureDefaults.h"
#include "platform/plist/PropertyList.h"
#include "platform/plist/UserDefaults.h"
#include "tests/support/TestFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Fixed time given to dated entries, so a kept date can be told apart from one filled in during
// the import.
const QDateTime earlier = QDateTime::fromString("2019-05-01T12:00:00Z", Qt::ISODate);

// With dated false the entry has no date key, which makes the import supply a date.
QVariantMap entry(const QString &identifier, bool dated = true)
{
    QVariantMap fields{{"identifier", identifier}, {"originalFilename", identifier + ".png"},
                       {"url", "https://files.example/" + identifier}};
    if (dated)
        fields.insert("date", earlier);
    return fields;
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    // An unreadable or missing file gives an empty array, so the comparison fails instead of the
    // test stopping.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class FirstRunUpgradesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_settings.setSecret(SecureDefaults::defaultSecret());
        // The backup is written into this folder; AFailedBackupKeepsTheOldList puts a plain file
        // in its place.
        ASSERT_TRUE(QDir().mkpath(support()));
    }

    // The trailing slash lets backup() append the file name directly.
    QString support() const { return m_folder.filePath("support/"); }
    QString backup() const { return support() + "history-backup.plist"; }
    // Sorted, so that comparisons do not depend on the order the store returns.
    QStringList stored()
    {
        QStringList identifiers;
        for (const Upload &upload : m_history.uploadHistory())
            identifiers << upload.identifier;
        identifiers.sort();
        return identifiers;
    }

    // Members are built in declaration order: the folder comes first because the others take paths
    // inside it, and the upgrades come last because they take the settings and the history.
    QTemporaryDir m_folder;
    UserDefaults m_defaults{m_folder.filePath("defaults.plist")};
    SecureDefaults m_settings{m_defaults};
    HistoryStore m_history{m_folder.filePath("History.sqlite")};
    FirstRunUpgrades m_upgrades{m_settings, m_history, support()};
};


// Without an old list, no marker is set, so the import is tried again at the next launch; no
// backup is written either.
TEST_F(FirstRunUpgradesTest, AFreshInstallationHasNoHistoryToMoveAndTriesAgainNextTime)
{
    m_upgrades.importOldHistory();
    EXPECT_FALSE(m_settings.value(CoreSettings::oldHistoryImport));
    EXPECT_FALSE(QFile::exists(backup()));
    EXPECT_TRUE(stored().isEmpty());
}

TEST_F(FirstRunUpgradesTest, OldHistoryMovesIntoTheStoreWithAPrivateBackup)
{
    const QVariantList old{entry("one"), entry("two", false), entry("three")};
    m_defaults.setObject("history", old);
    // Taken before the import; the undated entry must get a time no earlier than this, less one
    // second for rounding to whole seconds.
    const QDateTime launch = QDateTime::currentDateTimeUtc();

    m_upgrades.importOldHistory();

    EXPECT_EQ(stored(), (QStringList{"one", "three", "two"}));
    const QDateTime undated = m_history.uploadById("two")->date;
    EXPECT_GE(undated.toSecsSinceEpoch(), launch.toSecsSinceEpoch() - 1) << "the entry without a date gets the launch time";
    EXPECT_EQ(m_history.uploadById("one")->date, earlier);
    // The backup holds the old list unchanged, read back as a property list.
    EXPECT_EQ(PropertyList::read(contents(backup())), std::optional<QVariant>(old));
    // Only the owner may read and write the backup.
    EXPECT_EQ(TestFiles::mode(backup()), 0600u);
    // The old key is left as an empty list rather than removed.
    EXPECT_EQ(m_defaults.object("history"), QVariant(QVariantList()));
    EXPECT_TRUE(m_settings.value(CoreSettings::oldHistoryImport));

    // Restoring the old list and importing again leaves all three entries in place, because the
    // marker now set blocks a second run.
    m_defaults.setObject("history", old);
    m_upgrades.importOldHistory();
    EXPECT_EQ(m_defaults.array("history").size(), 3) << "runs once only";
}

TEST_F(FirstRunUpgradesTest, EntriesAlreadyInTheStoreKeepTheOldListWhenTheCountsDiffer)
{
    // The store holds three entries and the old list two, so the counts differ and the old list
    // stays as it is.
    for (const char *identifier : {"one", "two", "other"})
        m_history.newUploadFromDict(entry(identifier));
    m_history.save();
    m_defaults.setObject("history", QVariantList{entry("one"), entry("two")});

    m_upgrades.importOldHistory();

    EXPECT_EQ(stored(), (QStringList{"one", "other", "two"})) << "nothing imported twice";
    EXPECT_EQ(m_defaults.array("history").size(), 2);
    EXPECT_TRUE(m_settings.value(CoreSettings::oldHistoryImport));
}

TEST_F(FirstRunUpgradesTest, AFailedBackupKeepsTheOldList)
{
    ASSERT_TRUE(QDir(support()).removeRecursively());
    // A plain file where the support folder belongs makes the backup fail; the entries are still
    // imported, but the old list is kept.
    ASSERT_TRUE(TestFiles::write(m_folder.filePath("support"), "a file where the folder should be"));
    m_defaults.setObject("history", QVariantList{entry("one")});

    m_upgrades.importOldHistory();

    EXPECT_EQ(stored(), QStringList{"one"});
    EXPECT_EQ(m_defaults.array("history").size(), 1);
    EXPECT_TRUE(m_settings.value(CoreSettings::oldHistoryImport));
}

TEST_F(FirstRunUpgradesTest, ALegacyLandingPageIsTakenOverOnceAndStays)
{
    const QString documents = m_folder.filePath("Documents");
    const QString legacy = documents + "/Ferrywing-LandingPage.html";
    QStringList saved;
    const auto save = [&saved](const QString &text) { saved << text; };

    // With no legacy file, nothing is saved and the marker stays unset, so a later call can still
    // take the file over.
    m_upgrades.landingPageUpgrade(documents, save);
    EXPECT_TRUE(saved.isEmpty());
    EXPECT_FALSE(m_defaults.boolValue("legacyLandingPageImported"));

    // The non-ASCII character checks that the file is read as UTF-8.
    ASSERT_TRUE(TestFiles::write(legacy, "<html>caf\xc3\xa9</html>"));
    m_upgrades.landingPageUpgrade(documents, save);
    // The second call saves nothing, because the first one set the marker.
    m_upgrades.landingPageUpgrade(documents, save);
    EXPECT_EQ(saved, QStringList{QString::fromUtf8("<html>caf\xc3\xa9</html>")});
    EXPECT_TRUE(m_defaults.boolValue("legacyLandingPageImported"));
    EXPECT_TRUE(QFile::exists(legacy));
}

TEST(WelcomeFerrywing4, ShowsOncePerInstallationWithItsMarkerSetFirst)
{
    // Clears the seen marker, so that the first call below shows the window.
    UserDefaults::standard().remove(CoreSettings::welcomeFerrywing4Seen.key);
    std::unique_ptr<QVWelcomeFerrywing4WindowController> window;
    int created = 0;
    const auto create = [&] {
        ++created;
        // A fresh UserDefaults read from the standard file shows what is stored on disk at the
        // moment create runs.
        EXPECT_TRUE(UserDefaults(UserDefaults::standard().filePath()).boolValue("WelcomeFerrywing4Seen"))
            << "the marker is stored before the window is made";
        window = std::make_unique<QVWelcomeFerrywing4WindowController>([] {});
        return window.get();
    };
    QVWelcomeFerrywing4WindowController::welcomeFerrywing4(create);
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    // With the marker now set, this call does not reach create.
    QVWelcomeFerrywing4WindowController::welcomeFerrywing4(create);
    EXPECT_EQ(created, 1);
}

TEST(WelcomeFerrywing4, TheCloudButtonStartsACloudConnectionAndCloses)
{
    int cloud = 0;
    QVWelcomeFerrywing4WindowController window([&cloud] { ++cloud; });
    window.show();
    window.findChild<QPushButton *>("cloudButton")->click();
    EXPECT_EQ(cloud, 1);
    EXPECT_FALSE(window.isVisible());
}

}  // namespace
