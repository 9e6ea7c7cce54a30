/*
 * Checks the encrypted settings layer over a plist-backed UserDefaults. A value set through
 * SecureDefaults is stored under its key as an encrypted archive. The tests check it against the
 * openssl command line: AES-256-CBC with key and IV taken from a SHA-384 digest of the secret.
 * Reads return the stored type or the setting's default. Damaged data, plain values and a wrong or
 * missing secret log a failure line to stderr and leave the stored bytes alone. Reads keep up with
 * every change to the stored value or the secret.
 */
#include "core/CoreSettings.h"
#include "core/SecureDefaults.h"
#include "platform/plist/UserDefaults.h"
#include "tests/support/PlistReference.h"
#include "tests/support/TestFiles.h"

#include <QFile>
#include <QPoint>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Prefixes of the lines SecureDefaults writes to stderr when a read or a write fails; the tests
// look for them in the captured output.
const QString readFailure = "Cannot receive object from encrypted data storage: ";
const QString writeFailure = "Cannot store object securely: ";

// Feeds input on stdin and closes it so openssl sees the end. A nonzero exit gives empty bytes, so
// a failed decryption shows up as a failed check later instead of as garbage.
QByteArray openssl(const QStringList &arguments, const QByteArray &input)
{
    QProcess process;
    process.start("openssl", arguments);
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(-1);
    return process.exitCode() == 0 ? process.readAllStandardOutput() : QByteArray();
}

// Key and IV as the openssl command line derives them, independent of the program's own crypto.
QStringList cipherArguments(const QString &secret, bool decrypt)
{
    // The SHA-384 digest is 48 bytes: the first 32 are the AES-256 key and the next 16 the IV,
    // given in hex as openssl's -K and -iv expect.
    const QByteArray digest = openssl({"dgst", "-sha384", "-binary"}, secret.toUtf8());
    return {"enc", decrypt ? "-d" : "-e", "-aes-256-cbc", "-K", digest.left(32).toHex(), "-iv", digest.mid(32, 16).toHex()};
}

class SecureDefaultsTest : public testing::Test
{
protected:
    SecureDefaultsTest()
    {
        // Without a secret every read and write fails, as the secret test shows, so each test
        // starts with the built-in one.
        m_settings.setSecret(SecureDefaults::defaultSecret());
    }

    // Runs action and returns what it wrote to the console.
    static QString console(const std::function<void()> &action)
    {
        // Uses gtest's internal capture, so only stderr is seen; output sent elsewhere would not
        // show up.
        testing::internal::CaptureStderr();
        action();
        return QString::fromStdString(testing::internal::GetCapturedStderr());
    }

    // Declaration order matters: the folder exists before the defaults file is placed in it, and
    // the settings wrap those defaults.
    QTemporaryDir m_folder;
    UserDefaults m_defaults{m_folder.filePath("defaults.plist")};
    SecureDefaults m_settings{m_defaults};
};

TEST_F(SecureDefaultsTest, WelcomeWindowSeenIsStoredAsEncryptedArchive)
{
    m_settings.setValue(CoreSettings::welcomeWindowSeen, true);
    EXPECT_TRUE(m_settings.value(CoreSettings::welcomeWindowSeen));

    const QVariant stored = m_defaults.object("welcomeWindowSeen");
    ASSERT_EQ(stored.typeId(), QMetaType::QByteArray);
    EXPECT_GT(stored.toByteArray().size(), 0);
    // CBC ciphertext with padding is always a whole number of 16-byte blocks and never empty.
    EXPECT_EQ(stored.toByteArray().size() % 16, 0);

    const QByteArray archive = openssl(cipherArguments(SecureDefaults::defaultSecret(), true), stored.toByteArray());
    const QString path = m_folder.filePath("archive.bplist");
    ASSERT_TRUE(TestFiles::write(path, archive));
    // The decrypted archive is checked by a separate reference tool, and an empty reply means it
    // holds exactly the expected object.
    EXPECT_EQ(PlistReference::run({"check-archive", path, "{'storedObject': True}"}), "");
}

TEST_F(SecureDefaultsTest, ReadsValuesEncryptedElsewhere)
{
    QFile sample(qEnvironmentVariable("FERRYWING_SOURCE_DIR") + "/tests/platform/fixtures/stored-object.bplist");
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    // The sample archive is encrypted here by openssl, so a correct read shows the program
    // decrypts data it did not write itself, and that a null inside the list survives.
    m_defaults.setObject("queueCopy", openssl(cipherArguments(SecureDefaults::defaultSecret(), false), sample.readAll()));
    EXPECT_EQ(m_settings.value(Setting<QVariantList>{.key = "queueCopy"}),
              (QVariantList{QString("/tmp/a.png"), QVariant::fromValue(nullptr)}));
}

// A value is read back only as the type it was stored as; any other reads as the reader's default.
TEST_F(SecureDefaultsTest, TypedReads)
{
    const Setting<bool> flag{.key = "k", .defaultValue = true};
    const Setting<qint64> integer{.key = "k", .defaultValue = 9};
    const Setting<QString> text{.key = "k"};
    const Setting<QByteArray> data{.key = "k"};
    const Setting<QVariantMap> dictionary{.key = "k"};
    const Setting<QVariantList> list{.key = "k"};
    const Setting<QDateTime> date{.key = "k"};
    // The 250 ms part checks that dates keep millisecond precision through the archive.
    const QDateTime moment = QDateTime::fromMSecsSinceEpoch(1700000000250, Qt::UTC);
    const struct
    {
        const char *name;
        std::function<void(SecureDefaults &, UserDefaults &)> store;
        std::function<QVariant(const SecureDefaults &)> read;
        QVariant expected;
        bool logsFailure;
    } cases[] = {
        {"bool", [&](auto &s, auto &) { s.setValue(flag, false); }, [&](auto &s) { return QVariant(s.value(flag)); }, false, false},
        {"absent bool", [](auto &, auto &) {}, [&](auto &s) { return QVariant(s.value(flag)); }, true, false},
        {"plain bool under encrypted key", [](auto &, auto &d) { d.setObject("k", false); },
         [&](auto &s) { return QVariant(s.value(flag)); }, true, true},
        {"string read as bool", [&](auto &s, auto &) { s.setValue(text, "NO"); },
         [&](auto &s) { return QVariant(s.value(flag)); }, true, false},
        {"integer", [&](auto &s, auto &) { s.setValue(integer, -42); },
         [&](auto &s) { return QVariant(qlonglong(s.value(integer))); }, qlonglong(-42), false},
        {"bool read as integer", [&](auto &s, auto &) { s.setValue(flag, true); },
         [&](auto &s) { return QVariant(qlonglong(s.value(integer))); }, qlonglong(1), false},
        {"string", [&](auto &s, auto &) { s.setValue(text, "4F1C"); },
         [&](auto &s) { return QVariant(s.value(text)); }, QString("4F1C"), false},
        {"number read as string", [&](auto &s, auto &) { s.setValue(integer, 5); },
         [&](auto &s) { return QVariant(s.value(text)); }, QString(), false},
        {"data", [&](auto &s, auto &) { s.setValue(data, QByteArray("\x01\x02", 2)); },
         [&](auto &s) { return QVariant(s.value(data)); }, QByteArray("\x01\x02", 2), false},
        {"dictionary", [&](auto &s, auto &) { s.setValue(dictionary, {{"a", 1}}); },
         [&](auto &s) { return QVariant(s.value(dictionary)); }, QVariantMap{{"a", 1}}, false},
        {"array read as dictionary", [&](auto &s, auto &) { s.setValue(list, {1}); },
         [&](auto &s) { return QVariant(s.value(dictionary)); }, QVariantMap{}, false},
        {"array of mixed values", [&](auto &s, auto &) { s.setValue(list, {QString("a"), true}); },
         [&](auto &s) { return QVariant(s.value(list)); }, QVariantList{QString("a"), true}, false},
        {"date", [&](auto &s, auto &) { s.setValue(date, moment); },
         [&](auto &s) { return QVariant(s.value(date)); }, moment, false},
        {"string read as date", [&](auto &s, auto &) { s.setValue(text, moment.toString(Qt::ISODate)); },
         [&](auto &s) { return QVariant(s.value(date)); }, QDateTime(), false},
    };
    for (const auto &c : cases) {
        m_defaults.remove("k");
        c.store(m_settings, m_defaults);
        QVariant result;
        const QString logged = console([&] { result = c.read(m_settings); });
        EXPECT_EQ(result, c.expected) << c.name;
        EXPECT_EQ(result.typeId(), c.expected.typeId()) << c.name;
        EXPECT_EQ(logged.contains(readFailure), c.logsFailure) << c.name << ": " << logged.toStdString();
    }
}

TEST_F(SecureDefaultsTest, DamagedValueReadsAsNilAndStays)
{
    const Setting<QString> text{.key = "k", .defaultValue = "unread"};
    // The text is long enough for at least three 16-byte blocks, so the first and last bytes lie
    // in different blocks.
    m_settings.setValue(text, "a setting of several blocks, long enough to span three of them");
    const QByteArray good = m_defaults.object("k").toByteArray();
    ASSERT_GE(good.size(), 48);
    QByteArray lastByteFlipped = good;
    lastByteFlipped[good.size() - 1] = char(good.back() ^ 0x5a);
    QByteArray firstByteFlipped = good;
    firstByteFlipped[0] = char(good.front() ^ 0x5a);

    // Damage in the last block, in the first block, a cut to one block, a length that is no
    // multiple of 16, and a string instead of data. Each must read as the default, log, and be
    // left exactly as stored.
    const QVariant damaged[] = {lastByteFlipped, firstByteFlipped, good.left(16), good.left(good.size() - 1),
                                QString("plain text")};
    for (const QVariant &value : damaged) {
        m_defaults.setObject("k", value);
        QString result;
        const QString logged = console([&] { result = m_settings.value(text); });
        EXPECT_EQ(result, "unread");
        EXPECT_TRUE(logged.contains(readFailure)) << logged.toStdString();
        EXPECT_EQ(m_defaults.object("k"), value);
    }
}

TEST_F(SecureDefaultsTest, OnlyTheSameSecretReadsAnEarlierRun)
{
    const Setting<QString> text{.key = "k"};
    m_settings.setValue(text, "kept");

    SecureDefaults sameSecret(m_defaults);
    sameSecret.setSecret(SecureDefaults::defaultSecret());
    EXPECT_EQ(sameSecret.value(text), "kept");

    SecureDefaults otherSecret(m_defaults);
    otherSecret.setSecret("00000000-0000-0000-0000-000000000000-00000000-0000-0000-0000-000000000000-"
                          "00000000-0000-0000-0000-000000000000");
    // Preset so the check proves the failed read really assigned something: this setting has no
    // default, so a null string comes back.
    QString read = "unread";
    EXPECT_TRUE(console([&] { read = otherSecret.value(text); }).contains(readFailure));
    EXPECT_TRUE(read.isNull());

    SecureDefaults noSecret(m_defaults);
    EXPECT_TRUE(console([&] { read = noSecret.value(text); }).contains(readFailure));
    // The failed write must not overwrite the stored bytes, so the first settings object still
    // reads the old value.
    EXPECT_TRUE(console([&] { noSecret.setValue(text, "lost"); }).contains(writeFailure));
    EXPECT_EQ(m_settings.value(text), "kept");
}

// Reads are answered from the last decryption while the stored bytes stay: a change by any writer, even one that
// bypasses these settings, or a new secret reads afresh.
TEST_F(SecureDefaultsTest, ReadsFollowEveryChangeOfTheStoredValueAndTheSecret)
{
    const Setting<QVariantMap> connections{.key = "connections"};
    m_settings.setValue(connections, {{"A", "first"}});
    ASSERT_EQ(m_settings.value(connections), (QVariantMap{{"A", "first"}}));

    m_settings.setValue(connections, {{"A", "second"}});
    EXPECT_EQ(m_settings.value(connections), (QVariantMap{{"A", "second"}}));

    SecureDefaults elsewhere(m_defaults);
    elsewhere.setSecret(SecureDefaults::defaultSecret());
    elsewhere.setValue(connections, {{"B", "third"}});
    // Written through another instance straight into the shared defaults, yet read here at once,
    // so any cached decryption must be dropped when the stored bytes change.
    EXPECT_EQ(m_settings.value(connections), (QVariantMap{{"B", "third"}}));

    m_defaults.remove(connections.key);
    EXPECT_TRUE(m_settings.value(connections).isEmpty());

    elsewhere.setValue(connections, {{"C", "fourth"}});
    // A new secret forces a fresh decryption even though the stored bytes did not change, and with
    // a different secret that read fails.
    m_settings.setSecret("00000000-0000-0000-0000-000000000000-00000000-0000-0000-0000-000000000000-"
                         "00000000-0000-0000-0000-000000000000");
    QVariantMap read{{"unread", true}};
    EXPECT_TRUE(console([&] { read = m_settings.value(connections); }).contains(readFailure));
    EXPECT_TRUE(read.isEmpty());
}

TEST_F(SecureDefaultsTest, UnarchivableValueKeepsThePreviousOne)
{
    const Setting<qint64> integer{.key = "k"};
    m_settings.setValue(integer, 7);
    // A QPoint cannot be archived, so the write fails, is logged, and the earlier integer stays
    // readable.
    const QString logged = console([&] { m_settings.setValue(Setting<QVariantList>{.key = "k"}, {QPoint(1, 2)}); });
    EXPECT_TRUE(logged.contains(writeFailure)) << logged.toStdString();
    EXPECT_EQ(m_settings.value(integer), 7);
}

TEST_F(SecureDefaultsTest, SecretComesFromTheSettingWithTheBuiltInDefault)
{
    const QRegularExpression uuids("^([0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12})"
                                   "(-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}){2}$");
    // Three hyphen-joined UUIDs of 36 characters each: 3 × 36 + 2 = 110.
    EXPECT_EQ(SecureDefaults::defaultSecret().size(), 110);
    EXPECT_TRUE(uuids.match(SecureDefaults::defaultSecret()).hasMatch());

    EXPECT_EQ(m_settings.configuredSecret(), SecureDefaults::defaultSecret());
    // A string under this key in the defaults takes over from the built-in secret.
    m_defaults.setObject("settingsSecret", QString("another secret"));
    EXPECT_EQ(m_settings.configuredSecret(), "another secret");
}

} // namespace
