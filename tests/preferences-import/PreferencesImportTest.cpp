/*
 * Runs PreferencesImport against its own defaults file in a temporary folder, and clears the
 * Library folder under the test home before and after each test. The first test works through the
 * choice between the file at the default place and one picked in a panel. For each case it checks
 * the folder the panel opens on, the single OK alert and its texts, and whether the value and the
 * marker were stored. The second test hands a dictionary straight to importWithPreferences and
 * checks, key by key, which values are copied and which are skipped with a logged reason.
 * encrypted() produces the bytes another installation with a given secret would store.
 */
#include "core/CoreSettings.h"
#include "core/upgrade/PreferencesImport.h"
#include "core/SecureDefaults.h"
#include "menubar/ImportableSettings.h"
#include "platform/plist/PropertyList.h"
#include "platform/plist/UserDefaults.h"
#include "tests/preferences-import/AlertLog.h"
#include "tests/capture/ScreenRecording/LogLines.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

namespace {

// The name the import expects both at the default place and for a chosen file; choosing
// "other.plist" gives the wrongFile alert.
const QString fileName = "net.quorvo.Ferrywing.plist";
const QString imported = "Your Ferrywing for Mac 3 connections and preferences have been successfully imported!";
const QString importedDetail =
    "Please note that public and private key files for SCP connections need to be set up again. The access "
    "authorization to those files cannot be transferred to Ferrywing for Linux.";
const QString wrongFile = "This is not a Ferrywing 3 preferences file";
const QString wrongFileDetail =
    "Please select the file named \"net.quorvo.Ferrywing.plist\" to import your Ferrywing for Mac 3 preferences.";
const QString unreadable = "Unable to read Ferrywing preferences file. Please contact support.";

// As the Mac writes it when asked for XML.
const QByteArray macXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>zone</key>
	<true/>
</dict>
</plist>
)";
// The same dictionary as macXml, in binary form.
const QByteArray binary = PropertyList::toBinary(QVariantMap{{"zone", true}});
// A valid property list whose top level is a list, not a dictionary: the import treats it as
// unreadable.
const QByteArray array = PropertyList::toBinary(QVariantList{QVariantMap{{"zone", true}}});
const QByteArray garbage = "not a property list";

// The folder the import reads first, and the one the panel opens on when the file there cannot be
// read.
QString preferencesFolder()
{
    return TestEnvironment::home() + "/Library/Preferences";
}

class PreferencesImportTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_settings.setSecret(SecureDefaults::defaultSecret());
        QDir(TestEnvironment::home() + "/Library").removeRecursively();
    }
    void TearDown() override { QDir(TestEnvironment::home() + "/Library").removeRecursively(); }

    // The stored form of an encrypted setting written by an installation with that secret.
    template <typename T>
    QByteArray encrypted(const T &value, const QString &secret) const
    {
        // A separate defaults file, so the scratch key never reaches m_defaults.
        UserDefaults defaults(m_folder.filePath("other.plist"));
        SecureDefaults other(defaults);
        other.setSecret(secret);
        other.setValue(Setting<T>{.key = "scratch"}, value);
        // The raw stored bytes, read back without decrypting.
        return defaults.object("scratch").toByteArray();
    }

    QTemporaryDir m_folder;
    // A fresh defaults file in each test's temporary folder; m_settings reads and writes through
    // it.
    UserDefaults m_defaults{m_folder.filePath("defaults.plist")};
    SecureDefaults m_settings{m_defaults};
    AlertLog m_alerts;
};

TEST_F(PreferencesImportTest, TheFileAtItsPlaceOrTheChosenOneIsImportedWhenItIsAFerrywing3Dictionary)
{
    struct Case {
        const char *what;
        std::optional<QByteArray> atDefaultPlace;
        QString chosenName;  // empty: the panel is cancelled
        QByteArray chosenContents;
        std::optional<QString> panelFolder;  // nullopt: no panel
        QString alert;                      // empty: none
        QString alertDetail;
        bool imported;
    };
    const QString home = TestEnvironment::home();
    // With no file at the default place the panel opens on home. When the file there is garbage,
    // the panel opens on the preferences folder instead.
    const Case cases[] = {
        {"XML file at the default place", macXml, {}, {}, std::nullopt, imported, importedDetail, true},
        {"binary file at the default place", binary, {}, {}, std::nullopt, imported, importedDetail, true},
        {"unreadable file at the default place, the right one chosen", garbage, fileName, binary, preferencesFolder(),
         imported, importedDetail, true},
        {"no file, the panel cancelled", std::nullopt, {}, {}, home, {}, {}, false},
        {"a file of another name chosen", std::nullopt, "other.plist", binary, home, wrongFile, wrongFileDetail,
         false},
        {"an unreadable file chosen", std::nullopt, fileName, garbage, home, unreadable, {}, false},
        {"a chosen file that holds no dictionary", std::nullopt, fileName, array, home, unreadable, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(home + "/Library").removeRecursively();
        // Resets the value and the marker, because each case expects both to be false unless it
        // imports.
        m_defaults.remove("zone");
        m_defaults.remove("Ferrywing3PreferencesImported");
        m_alerts.shown.clear();
        if (c.atDefaultPlace) {
            ASSERT_TRUE(TestFiles::write(preferencesFolder() + "/" + fileName, *c.atDefaultPlace));
        }
        // The file is placed under chosen/ so its name is exactly chosenName. With an empty name
        // this is the folder itself, which is never written or passed to choose.
        const QString chosen = m_folder.filePath("chosen/" + c.chosenName);
        if (!c.chosenName.isEmpty()) {
            ASSERT_TRUE(TestFiles::write(chosen, c.chosenContents));
        }
        std::optional<QString> panelFolder;
        PreferencesImport import(m_settings, ImportableSettings::all(),
                                 [&](const QString &folder, const PreferencesImport::Chosen &choose) {
                                     panelFolder = folder;
                                     if (!c.chosenName.isEmpty())
                                         choose(chosen);
                                 });

        import.importFerrywing3Preferences();
        // The alert comes once the caller has returned.
        QCoreApplication::processEvents();

        EXPECT_EQ(panelFolder, c.panelFolder);
        // Each case expects exactly one alert, or none for a cancelled panel.
        ASSERT_EQ(m_alerts.shown.size(), c.alert.isEmpty() ? 0 : 1);
        if (!c.alert.isEmpty()) {
            EXPECT_EQ(m_alerts.shown[0].message, c.alert);
            EXPECT_EQ(m_alerts.shown[0].informativeText, c.alertDetail);
            EXPECT_EQ(m_alerts.shown[0].buttons, QStringList{"OK"});
            // Only the success alert is informational; the failures are warnings.
            EXPECT_EQ(m_alerts.shown[0].informational, c.imported);
        }
        // boolValue of a removed key is false, so zone is true only if the import stored it.
        EXPECT_EQ(m_defaults.boolValue("zone"), c.imported);
        EXPECT_EQ(m_defaults.boolValue("Ferrywing3PreferencesImported"), c.imported);
    }
}

// Run-time flags, markers and the secret belong to the installation that wrote them; a value this installation
// cannot decrypt would read as missing and hide what is set here.
TEST_F(PreferencesImportTest, OnlySettingsAUserMakesAreTakenAndEncryptedOnesOnlyWhenTheyDecrypt)
{
    // Starts capturing log lines, so the skip reasons can be checked below.
    LogLines::setUp();
    const QString ours = SecureDefaults::defaultSecret();
    const QString theirs = "another installation's secret";
    const QString foreign = "does not decrypt with this installation's secret";
    const QString notASetting = "not a setting Ferrywing imports";
    struct Case {
        QString key;
        QVariant value;
        bool taken;
        QString reason;
    };
    // Encrypted values are built with ours, so they decrypt here; the shortcut's raw bytes, an
    // integer and a map are taken as they are.
    const Case cases[] = {
        {"connections", encrypted(QVariantMap{{"k1", QVariantMap{{"name", "Home"}}}}, ours), true, {}},
        {"activeConnection", encrypted(QString("k1"), ours), true, {}},
        {"markdown", encrypted(true, ours), true, {}},
        {"captureScreenShortcut", QByteArray("a shortcut's archive"), true, {}},
        {"zonePosition", 3, true, {}},
        {"screenRecordingDefaults", QVariantMap{{"hqVideo", true}}, true, {}},
        {"shortener", encrypted(qint64(2), theirs), false, foreign},
        {"notifications", "plain where an encrypted value belongs", false, foreign},
        {"isUploading", true, false, notASetting},
        {"queue", QVariantList{"/Users/someone/a.png"}, false, notASetting},
        {"aborted", QVariantList{QVariantMap{{"path", "/a"}, {"connectionId", "k1"}}}, false, notASetting},
        {"connectionKeyForCurrentUploadSession", "k1", false, notASetting},
        {"omitLandingPage", encrypted(true, ours), false, notASetting},
        {"settingsSecret", "a secret never to be logged", false, notASetting},
        {"oldHistoryImport", encrypted(true, ours), false, notASetting},
        {"WelcomeFerrywing4Seen", true, false, notASetting},
        {"history", QVariantList{QVariantMap{{"identifier", "u1"}}}, false, notASetting},
        {"NSStatusItem Preferred Position Item-0", 1200.0, false, notASetting},
    };
    QVariantMap preferences;
    for (const Case &c : cases) {
        // Every key first holds "set here", so a skipped key can be seen keeping this
        // installation's value.
        m_defaults.setObject(c.key, "set here");
        preferences.insert(c.key, c.value);
    }
    PreferencesImport import(m_settings, ImportableSettings::all(),
                             [](const QString &, const PreferencesImport::Chosen &) { ADD_FAILURE() << "a panel"; });

    import.importWithPreferences(preferences);

    for (const Case &c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        // A taken value is stored exactly as given, with encrypted bytes copied unchanged; a
        // skipped one leaves "set here".
        EXPECT_EQ(m_defaults.object(c.key), c.taken ? c.value : QVariant("set here"));
        if (!c.taken) {
            EXPECT_TRUE(LogLines::contain(QString("Preferences import skipped \"%1\": %2").arg(c.key, c.reason)));
        }
    }
    // The copied connections bytes decrypt with this installation's secret to the map that names
    // "Home".
    EXPECT_EQ(m_settings.value(CoreSettings::connections).value("k1").toMap().value("name"), "Home");
    // The skip line for settingsSecret names only the key and the reason, never the value.
    EXPECT_FALSE(LogLines::contain("a secret never to be logged"));
    // The marker is set even though some keys were skipped.
    EXPECT_TRUE(m_defaults.boolValue("Ferrywing3PreferencesImported"));
}

}
