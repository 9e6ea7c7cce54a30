/*
 * Tests KeyedArchive against the NSKeyedArchiver format. Every supported value class is checked
 * for a round trip and against an external reference reader run through PlistReference. Other
 * tests check the exact layout of the objects table, archives with several top-level keys, and
 * fixture files shaped as macOS writes them. The rest cover limits on how far shared objects may
 * expand, rejection of malformed archives, and refusal of values the format cannot hold. The
 * helpers assemble raw archives with PropertyList::toBinary, so tests can build shapes that
 * archive() itself never writes.
 */
#include "platform/plist/KeyedArchive.h"
#include "platform/plist/PlistUid.h"
#include "platform/plist/PropertyList.h"
#include "tests/support/PlistReference.h"
#include "tests/support/TestFiles.h"

#include <QDateTime>
#include <QFile>
#include <QPoint>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Wraps an index into $objects as the plist reference type that archives use to point at objects.
QVariant uid(quint64 value)
{
    return QVariant::fromValue(PlistUid{value});
}

// Builds a class-description object: the class name plus its class chain, ending at NSObject.
QVariantMap classEntry(const QString &name)
{
    return {{"$classname", name}, {"$classes", QVariantList{name, QString("NSObject")}}};
}

// The default $top points root at index 1, because index 0 of $objects holds the "$null"
// placeholder, as the layout test confirms.
QByteArray archiveOf(const QVariantList &objects, const QVariantMap &top = {{"root", uid(1)}})
{
    return PropertyList::toBinary(QVariantMap{
        {"$version", 100000},
        {"$archiver", QString("NSKeyedArchiver")},
        {"$top", top},
        {"$objects", objects},
    });
}

// Returns empty data when the file cannot be opened, so a missing fixture shows up as an unarchive
// error rather than a crash.
QByteArray fixture(const char *name)
{
    QFile file(qEnvironmentVariable("FERRYWING_SOURCE_DIR") + "/tests/platform/fixtures/" + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QDateTime utc(const char *iso)
{
    // The trailing Z in each input makes the parsed time UTC, matching the times the reference
    // reader prints.
    return QDateTime::fromString(iso, Qt::ISODateWithMs);
}

// One round-trip case; name also becomes the suffix of the generated test name through the lambda
// at the instantiation.
struct ArchiveCase
{
    const char *name;
    QVariant value;
    const char *python;  // the root as a standard keyed-archive reader decodes it
};

// The cases separate NSNull ("Null") from a missing object ("Nil"), include a date before 2001 and
// a file URL with a space, and repeat a string so the same object is shared.
const ArchiveCase archiveCases[] = {
    {"String", QString("hello"), "'hello'"},
    {"UnicodeString", QString::fromUtf8("\xf0\x9f\x98\x80 caf\xc3\xa9"), "'\\U0001F600 caf\\u00e9'"},
    {"Bool", true, "True"},
    {"Integer", qlonglong(-42), "-42"},
    {"LargeInteger", qint64(1) << 40, "2**40"},
    {"Double", 0.1, "0.1"},
    {"Data", QByteArray("\x00\xff", 2), "b'\\x00\\xff'"},
    {"Date", utc("2020-05-01T04:26:40.250Z"), "datetime.datetime(2020, 5, 1, 4, 26, 40, 250000)"},
    {"DateBefore2001", utc("1969-07-20T20:17:40.000Z"), "datetime.datetime(1969, 7, 20, 20, 17, 40)"},
    {"Url", QUrl("https://example.com/a%20b?q=1"), "URL('https://example.com/a%20b?q=1')"},
    {"FileUrl", QUrl::fromLocalFile("/tmp/my file.png"), "URL('file:///tmp/my%20file.png')"},
    {"Null", QVariant::fromValue(nullptr), "NSNull()"},
    {"Nil", QVariant(), "None"},
    {"EmptyArray", QVariantList{}, "[]"},
    {"EmptyDictionary", QVariantMap{}, "{}"},
    {"RepeatedStrings", QVariantList{QString("same"), QString("same"), QVariantMap{{"same", QString("same")}}},
     "['same', 'same', {'same': 'same'}]"},
    {"ConnectionRecords",
     QVariantMap{{"4F1C", QVariantMap{{"key", QString("4F1C")},
                                      {"uploadMethod", QString("s3")},
                                      {"created", utc("2023-01-02T03:04:05.000Z")},
                                      {"s3_port", 443},
                                      {"shortcutData", QByteArray("\x01\x02", 2)},
                                      {"folders", QVariantList{QString("a"), QString("b")}}}}},
     "{'4F1C': {'key': '4F1C', 'uploadMethod': 's3', 'created': datetime.datetime(2023, 1, 2, 3, 4, 5), "
     "'s3_port': 443, 'shortcutData': b'\\x01\\x02', 'folders': ['a', 'b']}}"},
};

class KeyedArchiveRoundTrip : public testing::TestWithParam<ArchiveCase>
{
};

TEST_P(KeyedArchiveRoundTrip, UnarchivesWhatItArchives)
{
    QString error;
    // Archives then unarchives the value. The error text is only read when the optional is empty.
    const std::optional<QVariant> root = KeyedArchive::unarchive(KeyedArchive::archive(GetParam().value), &error);
    ASSERT_TRUE(root.has_value()) << error.toStdString();
    EXPECT_EQ(*root, GetParam().value);
    // QVariant equality can hold across numeric types, so the type id is also compared to catch,
    // for example, a qlonglong coming back as an int.
    EXPECT_EQ(root->typeId(), GetParam().value.typeId());
}

TEST_P(KeyedArchiveRoundTrip, StandardReaderDecodesIt)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("archive.bplist");
    ASSERT_TRUE(TestFiles::write(path, KeyedArchive::archive(GetParam().value)));
    // The reference reader takes the file and the expected Python form of $top with the value
    // under 'root', and prints nothing when they match.
    EXPECT_EQ(PlistReference::run({"check-archive", path, QString("{'root': %1}").arg(GetParam().python)}), "");
}

INSTANTIATE_TEST_SUITE_P(EveryClass, KeyedArchiveRoundTrip, testing::ValuesIn(archiveCases),
                         [](const testing::TestParamInfo<ArchiveCase> &info) { return info.param.name; });

TEST(KeyedArchive, LaysOutObjectsAsTheSystemArchiverDoes)
{
    // For {"k": true} the table is: 0 "$null", 1 the dictionary, 2 the key "k", 3 the value true,
    // 4 the NSDictionary class entry, giving five objects. The root's $class reference picks out
    // the class entry.
    const std::optional<QVariant> plist = PropertyList::read(KeyedArchive::archive(QVariantMap{{"k", true}}));
    ASSERT_TRUE(plist.has_value());
    const QVariantMap archive = plist->toMap();
    EXPECT_EQ(archive.value("$version"), QVariant(100000));
    EXPECT_EQ(archive.value("$archiver"), QVariant("NSKeyedArchiver"));
    EXPECT_EQ(archive.value("$top"), QVariant(QVariantMap{{"root", uid(1)}}));
    const QVariantList objects = archive.value("$objects").toList();
    ASSERT_EQ(objects.size(), 5);
    EXPECT_EQ(objects.at(0), QVariant("$null"));
    const QVariantMap root = objects.at(1).toMap();
    EXPECT_EQ(root.value("NS.keys"), QVariant(QVariantList{uid(2)}));
    EXPECT_EQ(root.value("NS.objects"), QVariant(QVariantList{uid(3)}));
    EXPECT_EQ(objects.at(2), QVariant("k"));
    EXPECT_EQ(objects.at(3), QVariant(true));
    EXPECT_EQ(objects.at(root.value("$class").value<PlistUid>().value), QVariant(classEntry("NSDictionary")));
}

TEST(KeyedArchive, TopLevelObjectsUnderTheirOwnKeys)
{
    // archiveTopLevel stores each key directly in $top instead of under root.
    const QByteArray archive = KeyedArchive::archiveTopLevel({{"storedObject", QString("v")}, {"other", 3}});
    const std::optional<QVariantMap> objects = KeyedArchive::unarchiveTopLevel(archive);
    ASSERT_TRUE(objects.has_value());
    EXPECT_EQ(*objects, (QVariantMap{{"storedObject", QString("v")}, {"other", 3}}));
    // unarchive needs a root key in $top, so it rejects this archive.
    EXPECT_FALSE(KeyedArchive::unarchive(archive).has_value());
}

TEST(KeyedArchive, ReadsArchivesShapedAsMacOsWritesThem)
{
    const struct
    {
        const char *file;
        QVariantMap topLevel;
    } samples[] = {
        {"shared-string-dictionary.bplist",
         {{"root", QVariantMap{{"first", QString("shared text")},
                               {"second", QString("shared text")},
                               {"list", QVariantList{QString("shared text"), 42, true, 2.5}},
                               {"bytes", QByteArray("\x00\x01\xfe", 3)}}}}},
        {"date.bplist", {{"root", utc("2020-05-01T04:26:40.250Z")}}},
        {"relative-url.bplist", {{"root", QUrl("https://example.com/files/a%20b.png")}}},
        {"stored-object.bplist", {{"storedObject", QVariantList{QString("/tmp/a.png"), QVariant::fromValue(nullptr)}}}},
    };
    for (const auto &sample : samples) {
        QString error;
        const std::optional<QVariantMap> objects = KeyedArchive::unarchiveTopLevel(fixture(sample.file), &error);
        ASSERT_TRUE(objects.has_value()) << sample.file << ": " << error.toStdString();
        EXPECT_EQ(*objects, sample.topLevel) << sample.file;
    }
}

// Arrays nested levels deep, each holding the one below twice, with a string at the bottom.
QByteArray sharedArrays(int levels)
{
    // Index 0 is $null, 1 the NSArray class and 2 the leaf. Each level appends an array that
    // refers twice to the entry just before it.
    QVariantList objects{QString("$null"), classEntry("NSArray"), QString("leaf")};
    for (int level = 0; level < levels; ++level) {
        // With 3 levels, indices 3, 4 and 5 refer to 2, 3 and 4, and root is 5. Unarchiving
        // reaches the leaf 2^3 = 8 times.
        const quint64 below = objects.size() - 1;
        objects << QVariantMap{{"$class", uid(1)}, {"NS.objects", QVariantList{uid(below), uid(below)}}};
    }
    return archiveOf(objects, {{"root", uid(objects.size() - 1)}});
}

TEST(KeyedArchive, CountsSharedObjectsAtEachUse)
{
    const std::optional<QVariant> few = KeyedArchive::unarchive(sharedArrays(3));
    ASSERT_TRUE(few.has_value());
    const QVariantList pair{QString("leaf"), QString("leaf")};
    // Three levels give two pairs of pairs, eight leaves in all.
    EXPECT_EQ(*few, (QVariantList{QVariantList{pair, pair}, QVariantList{pair, pair}}));

    // 2^64 uses from a few kilobytes: every walk over the value would follow each of them.
    QString error;
    EXPECT_FALSE(KeyedArchive::unarchive(sharedArrays(64), &error).has_value());
    EXPECT_TRUE(error.startsWith("the archive uses shared objects more than")) << error.toStdString();
}

TEST(KeyedArchive, CountsSharedStringsAndDataAtEachUse)
{
    // An array that holds one string instance, its text inline, many times.
    const auto archive = [](int uses, qsizetype length) {
        // Layout: 0 $null, 1 the NSArray class, 2 one string instance with class 3, 3 the NSString
        // class, 4 an array listing index 2 uses times; root is 4.
        const QString text(length, QChar('x'));
        const QVariantMap instance{{"$class", uid(3)}, {"NS.string", text}};
        return archiveOf({QString("$null"), classEntry("NSArray"), instance, classEntry("NSString"),
                          QVariantMap{{"$class", uid(1)}, {"NS.objects", QVariantList(uses, uid(2))}}},
                         {{"root", uid(4)}});
    };
    // 100 uses of a 100-character string, 10,000 characters in all, stay within the limit.
    const std::optional<QVariant> few = KeyedArchive::unarchive(archive(100, 100));
    ASSERT_TRUE(few.has_value());
    EXPECT_EQ(*few, QVariantList(100, QString(100, QChar('x'))));

    // 200 million characters once written back.
    QString error;
    EXPECT_FALSE(KeyedArchive::unarchive(archive(10000, 20000), &error).has_value());
    EXPECT_TRUE(error.startsWith("the archive uses shared strings and data beyond")) << error.toStdString();
}

TEST(KeyedArchive, RejectsMalformedArchives)
{
    const QVariantMap array = classEntry("NSArray");
    const QVariantMap dictionary = classEntry("NSDictionary");
    const QByteArray valid = KeyedArchive::archive(QVariantList{QString("a"), 1});
    // Each appended array at index i refers to i + 1, so root at index 2 starts a chain of 1000
    // arrays that ends with "bottom" at index 1002.
    QVariantList deep{QString("$null"), array};
    for (int level = 0; level < 1000; ++level) {
        deep << QVariantMap{{"$class", uid(1)}, {"NS.objects", QVariantList{uid(deep.size() + 1)}}};
    }
    deep << QString("bottom");

    // Each case breaks one rule: a reference outside $objects, a cycle back to an array, a bad top
    // or archiver, a class that is missing, not a class entry or unknown, dictionary keys and
    // objects of different counts or a key that is not a string, a bare array, a field of the
    // wrong type, a date out of range, or nesting 1000 levels deep.
    const struct
    {
        const char *name;
        QByteArray data;
    } cases[] = {
        {"truncated", valid.left(valid.size() - 10)},
        {"not a property list", QByteArray("{\"$top\": 1}")},
        {"uid out of range", archiveOf({QString("$null"), QVariantMap{{"$class", uid(2)}, {"NS.objects", QVariantList{uid(99)}}}, array})},
        {"root out of range", archiveOf({QString("$null")}, {{"root", uid(5)}})},
        {"self-referencing array", archiveOf({QString("$null"), QVariantMap{{"$class", uid(2)}, {"NS.objects", QVariantList{uid(1)}}}, array})},
        {"cycle through two arrays",
         archiveOf({QString("$null"), QVariantMap{{"$class", uid(3)}, {"NS.objects", QVariantList{uid(2)}}},
                    QVariantMap{{"$class", uid(3)}, {"NS.objects", QVariantList{uid(1)}}}, array})},
        {"no root", archiveOf({QString("$null"), QString("x")}, {{"other", uid(1)}})},
        {"root not a reference", archiveOf({QString("$null"), QString("x")}, {{"root", QString("x")}})},
        {"plist root is an array", PropertyList::toBinary(QVariantList{QString("$null")})},
        {"other archiver", PropertyList::toBinary(QVariantMap{{"$version", 100000}, {"$archiver", QString("Other")},
                                                              {"$top", QVariantMap{{"root", uid(0)}}},
                                                              {"$objects", QVariantList{QString("$null")}}})},
        {"objects without $null", archiveOf({QString("x"), QString("y")})},
        {"class missing", archiveOf({QString("$null"), QVariantMap{{"NS.objects", QVariantList{}}}})},
        {"class is not a class entry", archiveOf({QString("$null"), QVariantMap{{"$class", uid(0)}}})},
        {"unknown class", archiveOf({QString("$null"), QVariantMap{{"$class", uid(2)}}, classEntry("NSColor")})},
        {"keys and objects differ", archiveOf({QString("$null"), QVariantMap{{"$class", uid(3)}, {"NS.keys", QVariantList{uid(2)}}, {"NS.objects", QVariantList{}}}, QString("k"), dictionary})},
        {"key not a string", archiveOf({QString("$null"), QVariantMap{{"$class", uid(3)}, {"NS.keys", QVariantList{uid(2)}}, {"NS.objects", QVariantList{uid(2)}}}, 5, dictionary})},
        {"bare array object", archiveOf({QString("$null"), QVariantList{1}})},
        {"string field of wrong type", archiveOf({QString("$null"), QVariantMap{{"$class", uid(2)}, {"NS.string", 5}}, classEntry("NSMutableString")})},
        {"date out of range", archiveOf({QString("$null"), QVariantMap{{"$class", uid(2)}, {"NS.time", 1e300}}, classEntry("NSDate")})},
        {"nested too deeply", archiveOf(deep, {{"root", uid(2)}})},
    };
    // Besides the failure, each case must leave a non-empty error message.
    for (const auto &malformed : cases) {
        QString error;
        EXPECT_FALSE(KeyedArchive::unarchive(malformed.data, &error).has_value()) << malformed.name;
        EXPECT_FALSE(error.isEmpty()) << malformed.name;
    }
}

TEST(KeyedArchive, RefusesValuesThatCannotBeArchived)
{
    // A point is refused both at the root and nested in a collection. An invalid URL or date is
    // refused, and so is a nil value inside an array or dictionary, although a nil root
    // round-trips in the "Nil" case.
    const QVariant values[] = {QPoint(1, 2), QVariantMap{{"a", QVariantList{QPoint()}}}, QUrl(), QDateTime(),
                               QVariantList{1, QVariant()}, QVariantMap{{"nil", QVariant()}}};
    for (const QVariant &value : values) {
        QString error;
        // Refusal shows as empty data together with an error message.
        EXPECT_TRUE(KeyedArchive::archive(value, &error).isEmpty()) << value.typeName();
        EXPECT_FALSE(error.isEmpty());
    }
}

} // namespace
