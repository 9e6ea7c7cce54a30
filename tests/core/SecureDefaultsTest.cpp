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

const QString readFailure = "Cannot receive object from encrypted data storage: ";
const QString writeFailure = "Cannot store object securely: ";

QByteArray openssl(const QStringList &arguments, const QByteArray &input)
{
    QProcess process;
    process.start("openssl", arguments);
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(30000);
    return process.exitCode() == 0 ? process.readAllStandardOutput() : QByteArray();
}

// Key and IV as the openssl command line derives them, independent of the program's own crypto.
QStringList cipherArguments(const QString &secret, bool decrypt)
{
    const QByteArray digest = openssl({"dgst", "-sha384", "-binary"}, secret.toUtf8());
    return {"enc", decrypt ? "-d" : "-e", "-aes-256-cbc", "-K", digest.left(32).toHex(), "-iv", digest.mid(32, 16).toHex()};
}

class SecureDefaultsTest : public testing::Test
{
protected:
    SecureDefaultsTest()
    {
        m_settings.setSecret(SecureDefaults::defaultSecret());
    }

    // Runs action and returns what it wrote to the console.
    static QString console(const std::function<void()> &action)
    {
        testing::internal::CaptureStderr();
        action();
        return QString::fromStdString(testing::internal::GetCapturedStderr());
    }

    QTemporaryDir m_folder;
    UserDefaults m_defaults{m_folder.filePath("defaults.plist")};
    SecureDefaults m_settings{m_defaults};
};

TEST_F(SecureDefaultsTest, WelcomeWindowSeenIsStoredAsEncryptedArchive)
{
    m_settings.setBool(true, "welcomeWindowSeen");
    EXPECT_TRUE(m_settings.boolForKey("welcomeWindowSeen"));

    const QVariant stored = m_defaults.object("welcomeWindowSeen");
    ASSERT_EQ(stored.typeId(), QMetaType::QByteArray);
    EXPECT_GT(stored.toByteArray().size(), 0);
    EXPECT_EQ(stored.toByteArray().size() % 16, 0);

    const QByteArray archive = openssl(cipherArguments(SecureDefaults::defaultSecret(), true), stored.toByteArray());
    const QString path = m_folder.filePath("archive.bplist");
    ASSERT_TRUE(TestFiles::write(path, archive));
    EXPECT_EQ(PlistReference::run({"check-archive", path, "{'storedObject': True}"}), "");
}

TEST_F(SecureDefaultsTest, ReadsValuesEncryptedElsewhere)
{
    QFile sample(qEnvironmentVariable("FERRYWING_SOURCE_DIR") + "/tests/platform/fixtures/stored-object.bplist");
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    m_defaults.setObject("queueCopy", openssl(cipherArguments(SecureDefaults::defaultSecret(), false), sample.readAll()));
    EXPECT_EQ(m_settings.objectForKey("queueCopy"),
              QVariant(QVariantList{QString("/tmp/a.png"), QVariant::fromValue(nullptr)}));
}

TEST_F(SecureDefaultsTest, TypedReads)
{
    using Store = std::function<void(SecureDefaults &, UserDefaults &)>;
    using Read = std::function<QVariant(const SecureDefaults &)>;
    const struct
    {
        const char *name;
        Store store;
        Read read;
        QVariant expected;
        bool logsFailure;
    } cases[] = {
        {"bool", [](auto &s, auto &) { s.setBool(true, "k"); }, [](auto &s) { return QVariant(s.boolForKey("k")); }, true, false},
        {"absent bool", [](auto &, auto &) {}, [](auto &s) { return QVariant(s.boolForKey("k")); }, false, false},
        {"plain bool under encrypted key", [](auto &, auto &d) { d.setObject("k", true); },
         [](auto &s) { return QVariant(s.boolForKey("k")); }, false, true},
        {"string read as bool", [](auto &s, auto &) { s.setObject(QString("YES"), "k"); },
         [](auto &s) { return QVariant(s.boolForKey("k")); }, false, false},
        {"integer", [](auto &s, auto &) { s.setInteger(-42, "k"); },
         [](auto &s) { return QVariant(qlonglong(s.integerForKey("k"))); }, qlonglong(-42), false},
        {"double read as integer", [](auto &s, auto &) { s.setDouble(2.75, "k"); },
         [](auto &s) { return QVariant(qlonglong(s.integerForKey("k"))); }, qlonglong(2), false},
        {"integer read as double", [](auto &s, auto &) { s.setInteger(60, "k"); },
         [](auto &s) { return QVariant(s.doubleForKey("k")); }, 60.0, false},
        {"float", [](auto &s, auto &) { s.setDouble(0.5, "k"); }, [](auto &s) { return QVariant(s.floatForKey("k")); }, 0.5f, false},
        {"string", [](auto &s, auto &) { s.setObject(QString("4F1C"), "k"); },
         [](auto &s) { return QVariant(s.stringForKey("k")); }, QString("4F1C"), false},
        {"number read as string", [](auto &s, auto &) { s.setInteger(5, "k"); },
         [](auto &s) { return QVariant(s.stringForKey("k")); }, QString(), false},
        {"data", [](auto &s, auto &) { s.setObject(QByteArray("\x01\x02", 2), "k"); },
         [](auto &s) { return QVariant(s.dataForKey("k")); }, QByteArray("\x01\x02", 2), false},
        {"url", [](auto &s, auto &) { s.setObject(QUrl("https://example.com/x"), "k"); },
         [](auto &s) { return QVariant(s.urlForKey("k")); }, QUrl("https://example.com/x"), false},
        {"url read as string", [](auto &s, auto &) { s.setObject(QUrl("https://example.com/x"), "k"); },
         [](auto &s) { return QVariant(s.stringForKey("k")); }, QString(), false},
        {"dictionary", [](auto &s, auto &) { s.setObject(QVariantMap{{"a", 1}}, "k"); },
         [](auto &s) { return QVariant(s.dictionaryForKey("k")); }, QVariantMap{{"a", 1}}, false},
        {"array read as dictionary", [](auto &s, auto &) { s.setObject(QVariantList{1}, "k"); },
         [](auto &s) { return QVariant(s.dictionaryForKey("k")); }, QVariantMap{}, false},
        {"string array", [](auto &s, auto &) { s.setObject(QStringList{"a", "b"}, "k"); },
         [](auto &s) { return QVariant(s.stringArrayForKey("k")); }, QStringList{"a", "b"}, false},
        {"string array with a number", [](auto &s, auto &) { s.setObject(QVariantList{QString("a"), 1}, "k"); },
         [](auto &s) { return QVariant(s.hasStringArrayForKey("k")); }, false, false},
        {"object", [](auto &s, auto &) { s.setObject(QVariantList{QString("a"), true}, "k"); },
         [](auto &s) { return s.objectForKey("k"); }, QVariantList{QString("a"), true}, false},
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
    m_settings.setObject(QString("a setting of several blocks, long enough to span three of them"), "k");
    const QByteArray good = m_defaults.object("k").toByteArray();
    ASSERT_GE(good.size(), 48);
    QByteArray lastByteFlipped = good;
    lastByteFlipped[good.size() - 1] = char(good.back() ^ 0x5a);
    QByteArray firstByteFlipped = good;
    firstByteFlipped[0] = char(good.front() ^ 0x5a);

    const QVariant damaged[] = {lastByteFlipped, firstByteFlipped, good.left(16), good.left(good.size() - 1),
                                QString("plain text")};
    for (const QVariant &value : damaged) {
        m_defaults.setObject("k", value);
        QVariant result = QString("unread");
        const QString logged = console([&] { result = m_settings.objectForKey("k"); });
        EXPECT_FALSE(result.isValid());
        EXPECT_TRUE(logged.contains(readFailure)) << logged.toStdString();
        EXPECT_EQ(m_defaults.object("k"), value);
    }
}

TEST_F(SecureDefaultsTest, OnlyTheSameSecretReadsAnEarlierRun)
{
    m_settings.setObject(QString("kept"), "k");

    SecureDefaults sameSecret(m_defaults);
    sameSecret.setSecret(SecureDefaults::defaultSecret());
    EXPECT_EQ(sameSecret.stringForKey("k"), "kept");

    SecureDefaults otherSecret(m_defaults);
    otherSecret.setSecret("00000000-0000-0000-0000-000000000000-00000000-0000-0000-0000-000000000000-"
                          "00000000-0000-0000-0000-000000000000");
    QString read = "unread";
    EXPECT_TRUE(console([&] { read = otherSecret.stringForKey("k"); }).contains(readFailure));
    EXPECT_TRUE(read.isNull());

    SecureDefaults noSecret(m_defaults);
    EXPECT_TRUE(console([&] { read = noSecret.stringForKey("k"); }).contains(readFailure));
    EXPECT_TRUE(console([&] { noSecret.setObject(QString("lost"), "k"); }).contains(writeFailure));
    EXPECT_EQ(m_settings.stringForKey("k"), "kept");
}

TEST_F(SecureDefaultsTest, UnarchivableValueKeepsThePreviousOne)
{
    m_settings.setInteger(7, "k");
    const QString logged = console([&] { m_settings.setObject(QPoint(1, 2), "k"); });
    EXPECT_TRUE(logged.contains(writeFailure)) << logged.toStdString();
    EXPECT_EQ(m_settings.integerForKey("k"), 7);
}

TEST_F(SecureDefaultsTest, SecretComesFromTheSettingWithTheBuiltInDefault)
{
    const QRegularExpression uuids("^([0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12})"
                                   "(-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}){2}$");
    EXPECT_EQ(SecureDefaults::defaultSecret().size(), 110);
    EXPECT_TRUE(uuids.match(SecureDefaults::defaultSecret()).hasMatch());

    EXPECT_EQ(SecureDefaults::configuredSecret(m_defaults), SecureDefaults::defaultSecret());
    m_defaults.setObject("settingsSecret", QString("another secret"));
    EXPECT_EQ(SecureDefaults::configuredSecret(m_defaults), "another secret");
}

} // namespace
