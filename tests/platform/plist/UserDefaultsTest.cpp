/*
 * Tests UserDefaults, a key-value store kept in a binary property list file. Values set in one
 * store must read back in a new one and match what Python's plistlib reads. The file and the
 * folder the store creates get owner-only modes, and only real changes rewrite the file. Each
 * write replaces the file, so the fixture's inode shows whether a write took place. Further tests
 * cover held writes, keys kept only in memory, damaged files set aside, typed reads, concurrent
 * updates from threads, observers, following another store's writes, and where the default file
 * lives.
 */
#include "platform/plist/PropertyList.h"
#include "platform/plist/UserDefaults.h"
#include "tests/support/PlistReference.h"
#include "tests/support/TestFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPoint>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Keeps only the permission bits, so a file made readable and writable by its owner compares equal
// to exactly those two flags.
fs::perms mode(const QString &path)
{
    return fs::status(path.toStdString()).permissions() & fs::perms::all;
}

// A binary property list of arrays nested levels deep, written byte by byte: the writer of this program, like
// every reader, recurses once per level.
QByteArray deepBinary(quint32 levels)
{
    // Each object reference and each offset takes 4 bytes, and the trailer below records both
    // sizes.
    constexpr int referenceSize = 4;
    constexpr int offsetSize = 4;
    // Appends the low size bytes of value, most significant first; for example, 258 with size 2
    // appends 0x01 then 0x02.
    const auto appendBigEndian = [](QByteArray &bytes, quint64 value, int size) {
        for (int shift = (size - 1) * 8; shift >= 0; shift -= 8)
            bytes.append(char(value >> shift));
    };
    QByteArray bytes("bplist00");
    QList<quint64> offsets;
    // Object n is an array holding one reference, to object n+1. Its offset is recorded before its
    // bytes are added, so the offset points at its marker. With levels 2, bytes 8 to 12 hold 0xA1
    // and reference 1, and byte 13 holds 0xA0.
    for (quint32 object = 0; object < levels; ++object) {
        offsets << quint64(bytes.size());
        const bool innermost = object + 1 == levels;
        bytes.append(char(innermost ? 0xA0 : 0xA1));  // an array of no or one element
        if (!innermost)
            appendBigEndian(bytes, object + 1, referenceSize);
    }
    // The offset table starts right after the last object; in the two-level example that is byte
    // 14.
    const quint64 offsetTable = quint64(bytes.size());
    for (const quint64 offset : offsets)
        appendBigEndian(bytes, offset, offsetSize);
    // This is the 32-byte trailer: six unused bytes, then the two sizes, then the object count,
    // the root object and the table's offset as 8-byte numbers.
    bytes.append(QByteArray(6, '\0'));
    bytes.append(char(offsetSize));
    bytes.append(char(referenceSize));
    appendBigEndian(bytes, levels, 8);
    appendBigEndian(bytes, 0, 8);  // the root is the outermost array
    appendBigEndian(bytes, offsetTable, 8);
    return bytes;
}

// Builds empty arrays nested levels deep; for example, 2 gives <array><array></array></array>
// inside the plist element.
QByteArray deepXml(int levels)
{
    return "<plist version=\"1.0\">" + QByteArray("<array>").repeated(levels) + QByteArray("</array>").repeated(levels)
        + "</plist>";
}

class UserDefaultsTest : public testing::Test
{
protected:
    // The subfolder does not exist at first, so the first write must create it.
    QString path() const
    {
        return m_folder.filePath("Ferrywing/net.quorvo.Ferrywing.plist");
    }

    // Each write replaces the file, so a new inode tells that one happened.
    ino_t inode() const
    {
        struct stat status = {};
        // A missing file gives 0, which the tests read as no file.
        return ::stat(QFile::encodeName(path()).constData(), &status) == 0 ? status.st_ino : ino_t(0);
    }

    QByteArray fileContents(const QString &name) const
    {
        QFile file(name);
        // Returns empty bytes when the file cannot be opened.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_folder;
};

// Values of each type, plus a key that is set and then removed, must be in the file once the store
// is gone. A second store reads them back without the removed key, and plistlib reads the same
// dictionary.
TEST_F(UserDefaultsTest, ValuesOutliveTheStore)
{
    const QVariantMap values{
        {"isUploading", true},
        {"count", 42},
        {"ratio", 0.5},
        {"connectionKeyForCurrentUploadSession", QString("4F1C")},
        {"shortcutData", QByteArray("\x00\x01", 2)},
        {"date", QDateTime::fromString("2024-02-03T04:05:06.789Z", Qt::ISODateWithMs)},
        {"queue", QVariantList{QString("/tmp/a"), QString("/tmp/b")}},
        {"aborted", QVariantList{QVariantMap{{"path", QString("/tmp/c")}, {"connectionId", QString("4F1C")}}}},
    };
    {
        // This store is destroyed at the end of its scope, before reloaded opens the file.
        UserDefaults defaults(path());
        for (auto it = values.begin(); it != values.end(); ++it) {
            defaults.setObject(it.key(), it.value());
        }
        defaults.setObject("removed", QString("soon gone"));
        defaults.remove("removed");
    }
    UserDefaults reloaded(path());
    for (auto it = values.begin(); it != values.end(); ++it) {
        EXPECT_EQ(reloaded.object(it.key()), it.value()) << it.key().toStdString();
    }
    EXPECT_FALSE(reloaded.object("removed").isValid());
    EXPECT_EQ(PlistReference::run({"check-plist", path(),
                                   "{'isUploading': True, 'count': 42, 'ratio': 0.5, "
                                   "'connectionKeyForCurrentUploadSession': '4F1C', 'shortcutData': b'\\x00\\x01', "
                                   "'date': datetime.datetime(2024, 2, 3, 4, 5, 6, 789000), "
                                   "'queue': ['/tmp/a', '/tmp/b'], "
                                   "'aborted': [{'path': '/tmp/c', 'connectionId': '4F1C'}]}"}),
              "");
}

// The file must get mode 0600 and the folder the store creates must get 0700, and synchronize must
// still succeed afterward.
TEST_F(UserDefaultsTest, FileAndNewFolderArePrivate)
{
    UserDefaults defaults(path());
    defaults.setObject("key", QString("value"));
    EXPECT_EQ(mode(path()), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(mode(QFileInfo(path()).path()), fs::perms::owner_all);
    EXPECT_TRUE(defaults.synchronize());
}

TEST_F(UserDefaultsTest, ChangeThatCouldNotBeWrittenIsWrittenBySynchronize)
{
    // A plain file where the folder belongs makes every write fail until it is gone.
    const QString folder = QFileInfo(path()).path();
    ASSERT_TRUE(TestFiles::write(folder, "in the way"));
    UserDefaults defaults(path());
    defaults.setObject("queue", QVariantList{QString("/tmp/a")});
    // The write fails while a plain file sits where the folder belongs, and synchronize reports
    // that with false.
    EXPECT_FALSE(defaults.synchronize());

    ASSERT_TRUE(QFile::remove(folder));
    // Once the file in the way is gone, synchronize writes the change that failed, and a new store
    // reads it.
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_EQ(UserDefaults(path()).object("queue"), QVariant(QVariantList{QString("/tmp/a")}));
}

// The file is rewritten only when a value differs or a key that exists is removed. Each case
// starts from a new store with key set to value, and the inode before and after the change tells
// whether a write happened.
TEST_F(UserDefaultsTest, OnlyAChangeIsWrittenToTheFile)
{
    struct Case
    {
        const char *what;
        std::function<void(UserDefaults &)> change;
        bool written;
    };
    const QList<Case> cases = {
        {"the same value", [](UserDefaults &d) { d.setObject("key", QString("value")); }, false},
        {"another value", [](UserDefaults &d) { d.setObject("key", QString("other")); }, true},
        {"a key it lacks removed", [](UserDefaults &d) { d.remove("absent"); }, false},
        {"a key it has removed", [](UserDefaults &d) { d.remove("key"); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        UserDefaults defaults(path());
        defaults.setObject("key", QString("value"));
        const auto before = inode();
        // The first set must have created the file; otherwise the comparison below tells nothing.
        ASSERT_NE(before, ino_t(0));
        c.change(defaults);
        EXPECT_EQ(inode() != before, c.written);
    }
}

// Holds nest. Changes made while any hold is open stay in memory, and synchronize reports false.
// The file is written once, when the last release ends the holds, and a hold that saw no real
// change writes nothing.
TEST_F(UserDefaultsTest, HeldChangesReachTheFileInOneWriteWhenTheLastHoldEnds)
{
    UserDefaults defaults(path());
    defaults.setObject("kept", QString("before"));
    const ino_t before = inode();

    defaults.holdWrites();
    defaults.holdWrites();
    defaults.setObject("kept", QString("after"));
    defaults.setObject("added", 2);
    EXPECT_FALSE(defaults.synchronize());
    defaults.releaseWrites();
    // After the first of two releases the file is untouched, though this store already returns the
    // new values.
    EXPECT_EQ(inode(), before);
    EXPECT_EQ(UserDefaults(path()).object("kept"), QVariant(QString("before")));
    EXPECT_EQ(defaults.object("added"), QVariant(2));

    defaults.releaseWrites();
    EXPECT_NE(inode(), before);
    const UserDefaults reloaded(path());
    EXPECT_EQ(reloaded.object("kept"), QVariant(QString("after")));
    EXPECT_EQ(reloaded.object("added"), QVariant(2));

    const ino_t released = inode();
    defaults.holdWrites();
    defaults.setObject("kept", QString("after"));
    defaults.releaseWrites();
    EXPECT_EQ(inode(), released) << "a hold without a change wrote the file";
}

// Keys named in setRunTimeKeys are kept in memory and reported to observers, but never written.
// Setting one leaves the file as it was, and another program's write does not replace the value in
// memory. A later write of other keys does not carry the key to the file.
TEST_F(UserDefaultsTest, RunTimeFlagsLiveInMemoryOnly)
{
    UserDefaults defaults(path());
    defaults.setRunTimeKeys({"queue"});
    defaults.setObject("kept", 1);
    defaults.followExternalChanges();
    int heard = 0;
    defaults.addObserver("queue", [&heard] { ++heard; });
    const ino_t before = inode();

    defaults.setObject("queue", QVariantList{QString("/tmp/a")});
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_EQ(inode(), before) << "a run-time flag was written";
    EXPECT_EQ(defaults.object("queue"), QVariant(QVariantList{QString("/tmp/a")}));
    EXPECT_EQ(heard, 1);

    // Another program's change is taken, and the flag in memory stays as it is.
    {
        UserDefaults otherProgram(path());
        otherProgram.setObject("kept", 2);
    }
    // Following another program's write is not immediate, so the test waits up to five seconds for
    // the new value to arrive.
    ASSERT_TRUE(QTest::qWaitFor([&] { return defaults.object("kept") == QVariant(2); }, 5000));
    EXPECT_EQ(defaults.object("queue"), QVariant(QVariantList{QString("/tmp/a")}));

    defaults.setObject("kept", 3);
    const UserDefaults reloaded(path());
    EXPECT_EQ(reloaded.object("kept"), QVariant(3));
    EXPECT_FALSE(reloaded.object("queue").isValid());
}

// The damaged inputs are a file that is not a property list, one whose root is not a dictionary,
// and ones nested 100000 or 200000 levels deep. Each gives an empty store. The first write saves a
// new file, and the old bytes are kept unchanged in exactly one file beside it whose name adds a
// .damaged- suffix.
TEST_F(UserDefaultsTest, DamagedFileStartsEmptyAndIsKept)
{
    const QByteArray damaged[] = {
        QByteArray("bplist00 this is not what it claims"),
        PropertyList::toBinary(QVariantList{QString("an array, not a dictionary")}),
        deepXml(100'000),
        deepBinary(200'000),
    };
    for (const QByteArray &contents : damaged) {
        // Removes the previous case's files, including its kept copy, so exactly one copy is found
        // for each case.
        QDir(m_folder.path()).removeRecursively();
        ASSERT_TRUE(TestFiles::write(path(), contents));

        UserDefaults defaults(path());
        EXPECT_FALSE(defaults.object("queue").isValid());
        defaults.setObject("queue", QVariantList{QString("/tmp/a")});

        EXPECT_EQ(UserDefaults(path()).object("queue"), QVariant(QVariantList{QString("/tmp/a")}));
        const QStringList kept = QDir(QFileInfo(path()).path()).entryList({"net.quorvo.Ferrywing.plist.damaged-*"});
        ASSERT_EQ(kept.size(), 1);
        EXPECT_EQ(fileContents(QFileInfo(path()).path() + "/" + kept.first()), contents);
    }
}

// A value with no property list form is stored neither in memory nor in the file, and a later
// valid write still goes through.
TEST_F(UserDefaultsTest, ValueWithoutPropertyListFormIsRefused)
{
    UserDefaults defaults(path());
    defaults.setObject("point", QPoint(1, 2));
    defaults.setObject("after", true);
    EXPECT_FALSE(defaults.object("point").isValid());
    UserDefaults reloaded(path());
    EXPECT_FALSE(reloaded.object("point").isValid());
    EXPECT_TRUE(reloaded.boolValue("after"));
}

// By the table, boolValue is true for non-zero numbers, true, YES and the string true. It is false
// for NO, 0, none, data, lists and a missing key. string gives a number's decimal text and a
// boolean as true, and it gives a null string for data, lists and a missing key.
TEST_F(UserDefaultsTest, TypedReads)
{
    UserDefaults defaults(path());
    const struct
    {
        QVariant stored;
        bool boolValue;
        QString string;
    } cases[] = {
        {QVariant(), false, QString()},
        {true, true, "true"},
        {0, false, "0"},
        {7, true, "7"},
        {QString("YES"), true, "YES"},
        {QString("NO"), false, "NO"},
        {QString("0"), false, "0"},
        {QString("true"), true, "true"},
        {QString("none"), false, "none"},
        {QByteArray("1"), false, QString()},
        {QVariantList{1}, false, QString()},
    };
    for (const auto &c : cases) {
        defaults.setObject("key", c.stored);
        EXPECT_EQ(defaults.boolValue("key"), c.boolValue) << c.stored.toString().toStdString();
        EXPECT_EQ(defaults.string("key"), c.string);
        // Null and empty are checked apart: a missing or non-text value must give a null string,
        // not merely an empty one.
        EXPECT_EQ(defaults.string("key").isNull(), c.string.isNull());
    }
    // array returns a string list as a list of strings, and an empty list for a value that is not
    // a list.
    defaults.setObject("key", QStringList{"a"});
    EXPECT_EQ(defaults.array("key"), (QVariantList{QString("a")}));
    defaults.setObject("key", QString("a"));
    EXPECT_TRUE(defaults.array("key").isEmpty());
}

// update must run its read, change and write as one step. 8 threads each append 50 entries, so the
// saved queue must hold 400 distinct entries; two updates that read the same old list would lose
// one.
TEST_F(UserDefaultsTest, ConcurrentAppendsLoseNothing)
{
    constexpr int threadCount = 8;
    constexpr int appendsPerThread = 50;
    UserDefaults defaults(path());
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&defaults, t] {
            for (int i = 0; i < appendsPerThread; ++i) {
                defaults.update("queue", [&](const QVariant &current) {
                    return current.toList() << QString("/tmp/%1-%2").arg(t).arg(i);
                });
            }
        });
    }
    for (std::thread &thread : threads) {
        thread.join();
    }
    const QVariantList queue = UserDefaults(path()).array("queue");
    EXPECT_EQ(queue.size(), threadCount * appendsPerThread);
    QSet<QString> distinct;
    for (const QVariant &entry : queue) {
        distinct.insert(entry.toString());
    }
    EXPECT_EQ(distinct.size(), threadCount * appendsPerThread);
}

TEST_F(UserDefaultsTest, ObserversHearRealChangesOfTheirKeyOnly)
{
    UserDefaults defaults(path());
    int heard = 0;
    // Each step's number is the total heard so far. Setting the same value, changing another key,
    // or changing after removeObserver adds nothing, while set, update and remove each add one.
    const int observer = defaults.addObserver("watched", [&heard] { ++heard; });
    const std::tuple<const char *, std::function<void()>, int> steps[] = {
        {"set", [&] { defaults.setObject("watched", 1); }, 1},
        {"set to the same value", [&] { defaults.setObject("watched", 1); }, 1},
        {"another key", [&] { defaults.setObject("other", 2); }, 1},
        {"updated", [&] { defaults.update("watched", [](const QVariant &v) { return v.toInt() + 1; }); }, 2},
        {"removed", [&] { defaults.remove("watched"); }, 3},
        {"after the observer left", [&] { defaults.removeObserver(observer); defaults.setObject("watched", 5); }, 3},
    };
    for (const auto &[what, step, expected] : steps) {
        step();
        EXPECT_EQ(heard, expected) << what;
    }
}

// With followExternalChanges, a write by another store to the same file must reach this store and
// the observers of each key it changed.
TEST_F(UserDefaultsTest, FollowsWhatAnotherProgramWrites)
{
    UserDefaults defaults(path());
    defaults.setObject("kept", true);
    defaults.followExternalChanges();
    QStringList heard;
    for (const char *key : {"watched", "kept"})
        defaults.addObserver(key, [&heard, key] { heard << key; });
    {
        UserDefaults otherProgram(path());
        otherProgram.setObject("watched", "new");
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !heard.isEmpty(); }, 5000));
    EXPECT_EQ(defaults.string("watched"), "new");

    // Its own writes read back as they are and report nothing again.
    defaults.setObject("kept", false);

    // Another change by the other program comes after what the earlier writes could still bring.
    {
        UserDefaults otherProgram(path());
        otherProgram.setObject("watched", "newer");
    }
    // The reports must be exactly watched, kept, watched. Here kept comes from this store's own
    // setObject, and no change is reported twice.
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.size() >= 3; }, 5000));
    EXPECT_EQ(defaults.string("watched"), "newer");
    EXPECT_EQ(heard, (QStringList{"watched", "kept", "watched"})) << "only the changed key is reported, once";
}

// A store that followed the file and is then destroyed must not stop a later store of the same
// file from hearing another store's write.
TEST_F(UserDefaultsTest, AStoreGoneNoLongerFollowsTheFile)
{
    {
        UserDefaults gone(path());
        gone.followExternalChanges();
    }
    // A store that follows the file hears the change when the gone one would have.
    UserDefaults following(path());
    following.followExternalChanges();
    bool heard = false;
    following.addObserver("watched", [&heard] { heard = true; });
    UserDefaults otherProgram(path());
    otherProgram.setObject("watched", "new");
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard; }, 5000));
    EXPECT_EQ(UserDefaults(path()).string("watched"), "new");
}

TEST(UserDefaults, StandardDomainLivesInTheConfigFolder)
{
    // The standard store's file must lie under the folder named by XDG_CONFIG_HOME and end with
    // the expected file name.
    const QString expected = qEnvironmentVariable("XDG_CONFIG_HOME");
    EXPECT_TRUE(UserDefaults::standard().filePath().startsWith(expected + "/"));
    EXPECT_TRUE(UserDefaults::standard().filePath().endsWith("/net.quorvo.Ferrywing.plist"));
}

} // namespace
