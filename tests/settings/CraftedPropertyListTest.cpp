/*
 * Gives each reader of property lists a small file, written by the PlistReference helper, in which
 * one value is shared many times over, and expects each reader to refuse it. Each Reader pairs a
 * name with the plistlib expression to write and a function that runs that reader on the bytes and
 * reports whether it accepted a value. The test asserts that the written file stays under 1000
 * bytes and that accepts returns false. Alerts that readers post are answered with 0 and flushed
 * in TearDown, before the presenter is removed.
 */
#include "core/CoreSettings.h"
#include "core/SecureDefaults.h"
#include "core/history/KeptHistoryRows.h"
#include "core/history/Upload.h"
#include "core/shortcuts/QVShortcut.h"
#include "core/upgrade/PreferencesImport.h"
#include "platform/desktop/Alert.h"
#include "platform/plist/UserDefaults.h"
#include "platform/security/StringKeyedAes.h"
#include "settings/connections/ConnectionExportFile.h"
#include "tests/support/PlistReference.h"
#include "tests/support/TestFiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace {

// Each file is sound for its reader but for one value that shares its lists, a million values in a few hundred
// bytes: a reader that follows every reference takes seconds and hundreds of megabytes here, hours at 30 levels.
const QString shared = "shared(20)";

// A keyed archive of an empty dictionary under the top-level key, the shared lists lying unused in its object table.
QString archive(const QString &topKey = "root")
{
    // Object 1 is the empty dictionary the top key points to, and object 2 is its class; the
    // shared lists follow as objects that nothing references.
    return "{'$version': 100000, '$archiver': 'NSKeyedArchiver', '$top': {'" + topKey + "': UID(1)}, "
           "'$objects': ['$null', {'$class': UID(2), 'NS.keys': [], 'NS.objects': []}, "
           "{'$classname': 'NSDictionary', '$classes': ['NSDictionary', 'NSObject']}, " + shared + "]}";
}

QByteArray crafted(const QString &folder, const QString &expression)
{
    const QString path = folder + "/crafted.plist";
    // run returns the failure text, which is empty on success.
    const QString failure = PlistReference::run({"write-plist", path, expression});
    EXPECT_EQ(failure, "");
    QFile file(path);
    // Empty bytes if the helper wrote no file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString written(const QString &path, const QByteArray &contents)
{
    // Returns the path, so a reader can be built on the file in one expression.
    EXPECT_TRUE(TestFiles::write(path, contents));
    return path;
}

struct Reader
{
    const char *name;
    QString expression;  // the crafted data, as Python's plistlib writes it
    // Whether the reader takes the data as a value.
    std::function<bool(const QByteArray &data, const QString &folder)> accepts;
};

const Reader readers[] = {
    {"SettingsFile", "{'k': " + shared + "}", [](const QByteArray &data, const QString &folder) {
         // Accepted when key k reads as a valid value.
         return UserDefaults(written(folder + "/settings.plist", data)).object("k").isValid();
     }},
    {"EncryptedSetting", archive("storedObject"), [](const QByteArray &data, const QString &folder) {
         UserDefaults defaults(folder + "/defaults.plist");
         SecureDefaults settings(defaults);
         settings.setSecret(SecureDefaults::defaultSecret());
         // The archive is encrypted with the default secret so that decrypt gets past decryption
         // and reaches the archive reader.
         const QByteArray stored = *StringKeyedAes(SecureDefaults::defaultSecret()).encrypt(data);
         return settings.decrypt(stored, CoreSettings::connections.key).isValid();
     }},
    {"KeptHistoryRows", "[{'payload': b'', 'k': " + shared + "}]", [](const QByteArray &data, const QString &folder) {
         QString error;
         return KeptHistoryRows(written(folder + "/History-unsaved.plist", data)).read(&error).has_value();
     }},
    {"HistoryPayload", archive(), [](const QByteArray &data, const QString &) {
         Upload row;
         row.payload = data;
         return row.record().has_value();
     }},
    {"ConnectionImport", archive(), [](const QByteArray &data, const QString &) {
         // A round trip through an export file with a passphrase, so that decode reaches the
         // archive inside.
         return ConnectionExportFile::decode(ConnectionExportFile::encodeArchive(data, "phrase"), "phrase").has_value();
     }},
    {"Ferrywing3Preferences", "{'k': " + shared + "}", [](const QByteArray &data, const QString &folder) {
         const QString path = written(folder + "/net.quorvo.Ferrywing.plist", data);
         UserDefaults defaults(folder + "/defaults.plist");
         SecureDefaults settings(defaults);
         settings.setSecret(SecureDefaults::defaultSecret());
         // No importable settings; the panel, if opened, chooses the crafted file.
         PreferencesImport import(settings, {}, [path](const QString &, const PreferencesImport::Chosen &chosen) {
             chosen(path);
         });
         import.importFerrywing3Preferences();
         // Accepted only if the import set its marker.
         return settings.value(CoreSettings::ferrywing3PreferencesImported);
     }},
    {"Shortcut",
     "{'$version': 100000, '$archiver': 'NSKeyedArchiver', '$top': {'root': UID(1)}, '$objects': ['$null', "
     "{'$class': UID(2), 'KeyCode': 65, 'ModifierFlags': 0}, "
     "{'$classname': 'QVShortcut', '$classes': ['QVShortcut', 'NSObject']}, " + shared + "]}",
     [](const QByteArray &data, const QString &) { return QVShortcut::unarchive(data).has_value(); }},
};

// Names the reader in gtest's messages.
void PrintTo(const Reader &reader, std::ostream *out)
{
    *out << reader.name;
}

class CraftedPropertyListTest : public testing::TestWithParam<Reader>
{
protected:
    void SetUp() override
    {
        // Answers every alert with 0 without showing anything.
        Alert::setPresenter([](const AlertRequest &) { return 0; });
    }
    void TearDown() override
    {
        // Alerts go to the main thread's queue: they meet the silent presenter, not the next suite.
        QCoreApplication::sendPostedEvents();
        Alert::setPresenter({});
    }

    QTemporaryDir m_folder;
};

TEST_P(CraftedPropertyListTest, isRefusedWithoutFollowingEverySharedReference)
{
    const QByteArray data = crafted(m_folder.path(), GetParam().expression);
    // The file must stay under 1000 bytes; its cost comes only from the shared references.
    ASSERT_LT(data.size(), 1000);
    EXPECT_FALSE(GetParam().accepts(data, m_folder.path()));
}

// One test per reader, named after it.
INSTANTIATE_TEST_SUITE_P(EveryReader, CraftedPropertyListTest, testing::ValuesIn(readers),
                         [](const testing::TestParamInfo<Reader> &info) { return info.param.name; });

} // namespace
