/*
 * Checks the declared settings as a whole. Each declaration is turned into a type-erased Declared
 * record whose closures write, compare and read through SecureDefaults for that setting's own
 * type. The fixture keeps a UserDefaults file in a temporary folder with a SecureDefaults over it,
 * and restart() flushes and reopens both as a later launch would. The tests use the list to find
 * duplicate keys, to check that every value keeps its value and stored type across a restart, and
 * to check that encrypted values fail to read under another secret. A last table covers how
 * malformed or out-of-range stored values fall back to defaults.
 */
#include "capture/CaptureSettings.h"
#include "connectors/azure/AzureSettings.h"
#include "connectors/b2/B2Settings.h"
#include "connectors/ConnectorSettings.h"
#include "connectors/fwcloud/FWCloudSettings.h"
#include "connectors/googledrive/GoogleDriveSettings.h"
#include "connectors/rackspace/RackspaceSettings.h"
#include "connectors/ssh/SshSettings.h"
#include "core/CoreSettings.h"
#include "core/CoreStrings.h"
#include "core/SecureDefaults.h"
#include "core/sync/SyncSettings.h"
#include "menubar/MenubarSettings.h"
#include "platform/plist/UserDefaults.h"
#include "settings/panes/PaneSettings.h"
#include "upload/UploadSettings.h"

#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>

namespace {

// A value of the setting's type other than its default, which its readers accept.
bool otherValue(const Setting<bool> &setting)
{
    // Negating the default always gives a different value, and a bool has no range it could break.
    return !setting.defaultValue;
}

qint64 otherValue(const Setting<qint64> &setting)
{
    // Uses an end of the range so the value is accepted, e.g. default 5 in [1, 10] gives 10, while
    // default 10 gives 1.
    return setting.defaultValue != setting.range.maximum ? setting.range.maximum : setting.range.minimum;
}

QString otherValue(const Setting<QString> &setting)
{
    // Appending keeps the result distinct from the default and adds a slash and a non-ASCII
    // character, so the store must keep both intact.
    return setting.defaultValue + QString::fromUtf8("/other ü");
}

QByteArray otherValue(const Setting<QByteArray> &setting)
{
    // The explicit length 8 keeps the leading zero byte, which a C-string constructor would stop
    // at, so stored data must not be cut short or treated as text.
    return setting.defaultValue + QByteArray("\0\xff/other", 8);
}

QVariantMap otherValue(const Setting<QVariantMap> &)
{
    // Fixed instead of derived from the default: a bool and a qlonglong entry, so both value types
    // must survive inside a map.
    return {{"mouseCursor", false}, {"hqVideo", qlonglong(1)}};
}

QVariantList otherValue(const Setting<QVariantList> &)
{
    // Mixes a plain string with a nested map, so list entries of different types must survive
    // together.
    return {QString("/tmp/a.png"), QVariantMap{{"path", "/tmp/b.png"}, {"connectionId", "key"}}};
}

QDateTime otherValue(const Setting<QDateTime> &)
{
    // The 250 ms remainder makes the comparison fail if the store drops milliseconds.
    return QDateTime::fromMSecsSinceEpoch(1700000000250, Qt::UTC);
}

// Only integer settings have a range, so every other type accepts its default.
template <typename T>
bool defaultIsAccepted(const Setting<T> &)
{
    return true;
}

bool defaultIsAccepted(const Setting<qint64> &setting)
{
    // Inclusive at both ends, matching otherValue's use of the ends themselves as valid values.
    return setting.defaultValue >= setting.range.minimum && setting.defaultValue <= setting.range.maximum;
}

// A declared setting, whatever its type.
struct Declared
{
    QString key;
    // Decides whether the raw stored object must be encrypted data or an object of the setting's
    // own type.
    SettingStore store;
    // Computed once, when the record is made.
    bool defaultIsAccepted;
    // All three closures capture the Setting by reference, so each Setting passed to declared must
    // outlive its record; that is why the run-time ones in everySetting are static.
    std::function<void(SecureDefaults &)> writeOther;
    std::function<bool(const SecureDefaults &)> readsOther;
    std::function<bool(const SecureDefaults &)> readsDefault;
    // Qt metatype id of T, compared with the raw stored object's type for plain settings.
    int typeId;
};

template <typename T>
Declared declared(const Setting<T> &setting)
{
    // Picks the matching otherValue and defaultIsAccepted overloads for T at compile time, so one
    // untyped list can hold settings of every type.
    return {setting.key,
            setting.store,
            defaultIsAccepted(setting),
            [&setting](SecureDefaults &settings) { settings.setValue(setting, otherValue(setting)); },
            [&setting](const SecureDefaults &settings) { return settings.value(setting) == otherValue(setting); },
            [&setting](const SecureDefaults &settings) { return settings.value(setting) == setting.defaultValue; },
            QMetaType::fromType<T>().id()};
}

// Built on the first call and returned by reference, so every test walks the same records.
const QList<Declared> &everySetting()
{
    // One of each kind made at run time
    static const Setting<QByteArray> composeNoteShortcut = CoreSettings::shortcut(CoreStrings::Shortcut::composeNote);
    // Keys derived from account and bucket names at run time; static storage keeps these objects
    // alive for the closures that refer to them.
    static const Setting<QString> b2UploadUrl = B2Settings::b2UploadUrl("account", "bucket");
    static const Setting<QString> b2AuthToken = B2Settings::b2AuthToken("account", "bucket");
    static const Setting<QDateTime> b2Timestamp = B2Settings::b2Timestamp("account", "bucket");
    // A setting that is not listed here escapes the duplicate, restart and wrong-secret checks
    // below.
    static const QList<Declared> settings = {
        declared(CoreSettings::connections),
        declared(CoreSettings::activeConnection),
        declared(CoreSettings::welcomeWindowSeen),
        declared(CoreSettings::ciWindowSeen),
        declared(CoreSettings::multipleConnectionsImport),
        declared(CoreSettings::oldHistoryImport),
        declared(CoreSettings::omitLandingPage),
        declared(CoreSettings::notifications),
        declared(CoreSettings::alwaysIgnoreAltWhenDragging),
        declared(CoreSettings::isUploading),
        declared(CoreSettings::queue),
        declared(CoreSettings::aborted),
        declared(CoreSettings::connectionKeyForCurrentUploadSession),
        declared(CoreSettings::settingsSecret),
        declared(CoreSettings::welcomeFerrywing4Seen),
        declared(CoreSettings::ferrywing3PreferencesImported),
        declared(CoreSettings::legacyLandingPageImported),
        declared(CoreSettings::history),
        declared(CoreSettings::localEndpointSharedKey),
        declared(composeNoteShortcut),
        declared(SyncSettings::syncLatest),
        declared(SyncSettings::syncInterval),
        declared(SyncSettings::isPreviewImagesSynced),
        declared(SyncSettings::isLandingPageSynced),
        declared(SyncSettings::latestLandingPageVersion),
        declared(SyncSettings::syncServiceAddress),
        declared(SyncSettings::syncClientId),
        declared(SyncSettings::syncClientSecret),
        declared(UploadSettings::alwaysAskForConnection),
        declared(UploadSettings::markdown),
        declared(UploadSettings::copyBeforeComplete),
        declared(UploadSettings::legacyScreenshotRemove),
        declared(UploadSettings::randomizeFilenames),
        declared(UploadSettings::randomizeFilenamesLength),
        declared(UploadSettings::landingPage),
        declared(UploadSettings::landingPageDefaultDesign),
        declared(UploadSettings::shortener),
        declared(UploadSettings::shortenerFerwy),
        declared(UploadSettings::shortenerCustom),
        declared(UploadSettings::shortenerEndpoint),
        declared(UploadSettings::shortenerParameter),
        declared(UploadSettings::shortenerMethod),
        declared(UploadSettings::appendFilehash),
        declared(UploadSettings::shortenerFerwyAddress),
        declared(UploadSettings::productRequestKey),
        declared(AzureSettings::azureBlobHostSuffix),
        declared(FWCloudSettings::fwcloudApiHost),
        declared(FWCloudSettings::fwcloudS3Domain),
        declared(FWCloudSettings::fwcloudSiteRoot),
        declared(GoogleDriveSettings::googleOAuthAuthorizeUrl),
        declared(GoogleDriveSettings::googleOAuthTokenUrl),
        declared(GoogleDriveSettings::googleDriveApiHost),
        declared(GoogleDriveSettings::googleDriveUploadHost),
        declared(GoogleDriveSettings::googleOAuthClientId),
        declared(GoogleDriveSettings::googleOAuthClientSecret),
        declared(RackspaceSettings::rackspaceAuthUrlUS),
        declared(RackspaceSettings::rackspaceAuthUrlUK),
        declared(ConnectorSettings::safeServiceAddress),
        declared(SshSettings::disableSSHHostKeyValidation),
        declared(FWCloudSettings::suppressFWCloudDeletionAlert),
        declared(b2UploadUrl),
        declared(b2AuthToken),
        declared(b2Timestamp),
        declared(CaptureSettings::screenshotFormat),
        declared(CaptureSettings::screenshotDownscale),
        declared(CaptureSettings::annotateApp),
        declared(CaptureSettings::annotateDesktopEntry),
        declared(CaptureSettings::previewHintShown),
        declared(CaptureSettings::skitchHintShown),
        declared(CaptureSettings::napkinHintShown),
        declared(CaptureSettings::annotateHintShown),
        declared(CaptureSettings::legacyScreenshotEnabled),
        declared(CaptureSettings::legacyScreenshotDirectory),
        declared(CaptureSettings::plaintextNotes),
        declared(CaptureSettings::screenRecordingDefaults),
        declared(CaptureSettings::showMouseClicks),
        declared(CaptureSettings::androidScreenshotLastUsedDevice),
        declared(CaptureSettings::iOSScreenshotLastUsedDevice),
        declared(CaptureSettings::screenCastRestoreToken),
        declared(PaneSettings::filenames),
        declared(PaneSettings::monochrome),
        declared(PaneSettings::disableHelp),
        declared(PaneSettings::zone),
        declared(PaneSettings::zoneSize),
        declared(PaneSettings::zonePosition),
        declared(MenubarSettings::popupShows),
        declared(MenubarSettings::suppressDeletionAlert),
    };
    return settings;
}

// One installation's settings file, opened again as a later start of the program would.
class SettingTest : public testing::Test
{
protected:
    // A known secret is set before any read or write, so encrypted values in every test use the
    // same key; restart sets one again on each new instance.
    SettingTest() { m_settings->setSecret(SecureDefaults::defaultSecret()); }

    void restart(const QString &secret = SecureDefaults::defaultSecret())
    {
        // Must come first, so values written so far reach the file before a new UserDefaults reads
        // it.
        m_defaults->synchronize();
        // Released before its UserDefaults is replaced, because it is built on that object by
        // reference.
        m_settings.reset();
        // Opens the same path again, as a new process would.
        m_defaults = std::make_unique<UserDefaults>(path());
        m_settings = std::make_unique<SecureDefaults>(*m_defaults);
        m_settings->setSecret(secret);
    }

    // A single file inside the temporary folder, deleted along with the folder when the fixture
    // ends.
    QString path() const { return m_folder.filePath("defaults.plist"); }

    // Declared before the two pointers, so path() works in their initialisers and the folder
    // outlives both at destruction.
    QTemporaryDir m_folder;
    std::unique_ptr<UserDefaults> m_defaults = std::make_unique<UserDefaults>(path());
    // Declared after m_defaults, so it is built on it and destroyed before it.
    std::unique_ptr<SecureDefaults> m_settings = std::make_unique<SecureDefaults>(*m_defaults);
};


// Two declarations of one key could give it two types or two defaults.
TEST_F(SettingTest, EveryKeyIsDeclaredOnceWithADefaultItsReadersAccept)
{
    QSet<QString> keys;
    for (const Declared &setting : everySetting()) {
        // Keys made at run time are counted too, so a derived key that collides with a fixed one
        // is reported.
        EXPECT_FALSE(keys.contains(setting.key)) << setting.key.toStdString();
        keys.insert(setting.key);
        // Fails only for an integer setting whose default lies outside its own range.
        EXPECT_TRUE(setting.defaultIsAccepted) << setting.key.toStdString();
    }
}

TEST_F(SettingTest, EverySettingKeepsItsValueAndTypeAcrossARestart)
{
    // A fresh file holds nothing, so every read must fall back to its default.
    for (const Declared &setting : everySetting())
        EXPECT_TRUE(setting.readsDefault(*m_settings)) << "fresh: " << setting.key.toStdString();
    for (const Declared &setting : everySetting())
        setting.writeOther(*m_settings);
    restart();

    for (const Declared &setting : everySetting()) {
        const std::string key = setting.key.toStdString();
        EXPECT_TRUE(setting.readsOther(*m_settings)) << key;
        // Reads the raw object, bypassing SecureDefaults, to see the form that was actually
        // written.
        const QVariant stored = m_defaults->object(setting.key);
        if (setting.store == SettingStore::encrypted) {
            // Encrypted values must be data whose length is a whole number of 16-byte blocks, e.g.
            // 32 bytes passes and 20 fails.
            EXPECT_EQ(stored.typeId(), QMetaType::QByteArray) << key;
            EXPECT_EQ(stored.toByteArray().size() % 16, 0) << key;
        } else {
            // Plain values keep their own type, e.g. a qint64 setting must not come back as text.
            EXPECT_EQ(stored.typeId(), setting.typeId) << key;
        }
    }

    // Encrypted settings stay unreadable without the secret that wrote them; plain ones do not depend on it.
    restart(QStringLiteral("another installation's secret"));
    for (const Declared &setting : everySetting()) {
        // Under a different secret, an encrypted setting must fail to read and give its default,
        // while a plain one still gives the written value.
        const bool readable = setting.store == SettingStore::plain;
        EXPECT_EQ(setting.readsOther(*m_settings), readable) << setting.key.toStdString();
        EXPECT_EQ(setting.readsDefault(*m_settings), !readable) << setting.key.toStdString();
    }
}

TEST_F(SettingTest, ValuesItsReadersCannotUseReadAsTheDefault)
{
    // No store is given here; the case that writes a raw integer under "mode" expects the default,
    // so this setting is read as encrypted.
    const Setting<qint64> mode{.key = "mode", .defaultValue = 2, .range = {0, 4}};
    const Setting<qint64> plainMode{.key = "plainMode", .store = SettingStore::plain, .defaultValue = 2, .range = {0, 4}};
    // Reuses the key "mode" with another type, so text can be stored where an integer is read.
    const Setting<QString> modeAsText{.key = "mode"};
    // Reuses the key "flag" with another type, so data can be stored where a boolean is read.
    const Setting<QByteArray> flagAsData{.key = "flag"};
    const Setting<bool> flag{.key = "flag", .defaultValue = true};
    const Setting<bool> plainFlag{.key = "plainFlag", .store = SettingStore::plain};
    const Setting<QString> address{.key = "address", .store = SettingStore::plain, .defaultValue = "https://a.example"};
    // Has no default, so an unset read is expected to be null.
    const Setting<QString> marker{.key = "marker"};
    struct Case
    {
        const char *what;
        std::function<void()> store;
        std::function<QVariant()> read;
        QVariant expected;
    };
    // Traces: 7 and -1 lie outside [0, 4] and read as the default 2; 3.75 written raw to the plain
    // key reads as 3; "3" stored as text reads as 2; NO stored as a bool reads false, but data
    // under flag reads as the default true.
    const Case cases[] = {
        {"integer in range", [&] { m_settings->setValue(mode, 4); },
         [&] { return qlonglong(m_settings->value(mode)); }, qlonglong(4)},
        {"integer above the range", [&] { m_settings->setValue(mode, 7); },
         [&] { return qlonglong(m_settings->value(mode)); }, qlonglong(2)},
        {"integer below the range", [&] { m_settings->setValue(mode, -1); },
         [&] { return qlonglong(m_settings->value(mode)); }, qlonglong(2)},
        {"fraction truncated", [&] { m_defaults->setObject("plainMode", 3.75); },
         [&] { return qlonglong(m_settings->value(plainMode)); }, qlonglong(3)},
        {"text where an integer belongs", [&] { m_settings->setValue(modeAsText, "3"); },
         [&] { return qlonglong(m_settings->value(mode)); }, qlonglong(2)},
        {"plain value where an encrypted one belongs", [&] { m_defaults->setObject("mode", qlonglong(3)); },
         [&] { return qlonglong(m_settings->value(mode)); }, qlonglong(2)},
        {"stored NO", [&] { m_settings->setValue(flag, false); }, [&] { return m_settings->value(flag); }, false},
        {"data where a boolean belongs", [&] { m_settings->setValue(flagAsData, "1"); },
         [&] { return m_settings->value(flag); }, true},
        {"plain text read as a boolean", [&] { m_defaults->setObject("plainFlag", QString("YES")); },
         [&] { return m_settings->value(plainFlag); }, true},
        {"empty text where there is a default", [&] { m_defaults->setObject("address", QString("")); },
         [&] { return m_settings->value(address); }, QString("https://a.example")},
        {"empty text stays empty without a default", [&] { m_settings->setValue(marker, ""); },
         [&] { return QVariant(m_settings->value(marker).isNull()); }, false},
        {"unset text without a default", [] {}, [&] { return QVariant(m_settings->value(marker).isNull()); }, true},
    };
    for (const Case &c : cases) {
        // Every key the cases touch is removed before each case, so a case never sees an earlier
        // case's value.
        for (const char *key : {"mode", "plainMode", "flag", "plainFlag", "address", "marker"})
            m_defaults->remove(key);
        c.store();
        EXPECT_EQ(c.read(), c.expected) << c.what;
    }
}

}  // namespace
