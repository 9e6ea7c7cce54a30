/*
 * Checks PropertyList's binary writer and its binary and XML reader. Each value in a table is
 * written, read back and compared, and it is also checked against Python's plistlib through
 * PlistReference in both directions. Further tests give the reader XML, broken or cut-off input,
 * nesting just at and just past 512 levels, and binary files that point to shared objects many
 * times. They also give the writer values it has no form for. Failure must show as an empty
 * optional or empty bytes, together with a non-empty error text.
 */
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

#include <functional>
#include <limits>

namespace {

// One row of the table. The name becomes the test's suffix through the name generator passed to
// INSTANTIATE_TEST_SUITE_P, so each name must be unique and made of letters, digits or
// underscores, as gtest requires.
struct PlistCase
{
    const char *name;
    QVariant value;
    const char *python;  // the same value as Python's plistlib reads and writes it
};

// Each input ends in Z, so the result is a UTC instant with its milliseconds kept; for example
// 45.250 seconds stays 45.250.
QDateTime utc(const char *iso)
{
    return QDateTime::fromString(iso, Qt::ISODateWithMs);
}

// The rows cover each property list type and its edges. Integers reach both 64-bit ends, and the
// unsigned maximum lies past what a signed 64-bit integer holds. The data row passes its length 4
// because a char pointer alone would stop at the first zero byte. Binary dates count seconds from
// the start of 2001, so the 1990 date gives a negative count.
const PlistCase plistCases[] = {
    {"True", true, "True"},
    {"False", false, "False"},
    {"Zero", 0, "0"},
    {"Negative", -1, "-1"},
    {"SmallUnsigned", 300u, "300"},
    {"Int64Min", std::numeric_limits<qint64>::min(), "-2**63"},
    {"Int64Max", std::numeric_limits<qint64>::max(), "2**63-1"},
    {"UInt64Max", std::numeric_limits<quint64>::max(), "2**64-1"},
    {"Double", 1.5, "1.5"},
    {"TinyDouble", 1e-300, "1e-300"},
    {"EmptyString", QString(""), "''"},
    {"UnicodeString", QString::fromUtf8("h\xc3\xa9llo \xf0\x9f\x98\x80 \xe2\x9c\x93"), "'h\\u00e9llo \\U0001F600 \\u2713'"},
    {"Data", QByteArray("\x00\x01\xfe\xff", 4), "b'\\x00\\x01\\xfe\\xff'"},
    {"Date", utc("2020-05-01T12:30:45.250Z"), "datetime.datetime(2020, 5, 1, 12, 30, 45, 250000)"},
    {"DateBefore2001", utc("1990-01-01T12:00:00.250Z"), "datetime.datetime(1990, 1, 1, 12, 0, 0, 250000)"},
    {"DateAfter2068", utc("2150-01-01T00:00:00.000Z"), "datetime.datetime(2150, 1, 1)"},
    {"Uid", QVariant::fromValue(PlistUid{7}), "UID(7)"},
    {"EmptyArray", QVariantList{}, "[]"},
    {"EmptyDictionary", QVariantMap{}, "{}"},
    {"NestedArray", QVariantList{1, QString("a"), QVariantList{true, 2.5}, QVariantMap{{"k", QString("v")}}},
     "[1, 'a', [True, 2.5], {'k': 'v'}]"},
    {"NestedDictionary",
     QVariantMap{{"queue", QVariantList{QString("/tmp/a"), QString("/tmp/b")}},
                 {QString::fromUtf8("cl\xc3\xa9"), QVariantMap{{"n", -7}, {"d", QByteArray("x")}}}},
     "{'queue': ['/tmp/a', '/tmp/b'], 'cl\\u00e9': {'n': -7, 'd': b'x'}}"},
};

class PropertyListRoundTrip : public testing::TestWithParam<PlistCase>
{
protected:
    // Files go under a temporary folder that each test object creates and removes, so the same
    // file names in different cases never meet.
    QString path(const char *name) const
    {
        return m_folder.filePath(name);
    }

    QTemporaryDir m_folder;
};

// The output must start with the binary header and read back equal to the value written.
TEST_P(PropertyListRoundTrip, ReadsBackWhatItWrites)
{
    const QByteArray binary = PropertyList::toBinary(GetParam().value);
    ASSERT_TRUE(binary.startsWith("bplist00"));
    const std::optional<QVariant> read = PropertyList::read(binary);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, GetParam().value);
}

// First, plistlib must load our file as the Python literal. Second, plistlib's file of that
// literal must read back here as the same value. An empty reply from PlistReference means
// agreement.
TEST_P(PropertyListRoundTrip, AgreesWithPythonBothWays)
{
    const QString ours = path("ours.bplist");
    ASSERT_TRUE(TestFiles::write(ours, PropertyList::toBinary(GetParam().value)));
    EXPECT_EQ(PlistReference::run({"check-plist", ours, GetParam().python}), "");

    ASSERT_EQ(PlistReference::run({"write-plist", path("python.bplist"), GetParam().python}), "");
    QFile python(path("python.bplist"));
    ASSERT_TRUE(python.open(QIODevice::ReadOnly));
    const std::optional<QVariant> read = PropertyList::read(python.readAll());
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, GetParam().value);
    // Equality alone may not tell a boolean from the number 1, so whether each side is a boolean
    // is compared as well.
    EXPECT_EQ(read->typeId() == QMetaType::Bool, GetParam().value.typeId() == QMetaType::Bool);
}

INSTANTIATE_TEST_SUITE_P(EveryType, PropertyListRoundTrip, testing::ValuesIn(plistCases),
                         [](const testing::TestParamInfo<PlistCase> &info) { return info.param.name; });

// A QStringList has no type of its own in a property list, so it is written as an array and reads
// back as a list of strings.
TEST(PropertyList, StringListIsAnArray)
{
    const std::optional<QVariant> read = PropertyList::read(PropertyList::toBinary(QStringList{"a", "b"}));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->toList(), (QVariantList{QString("a"), QString("b")}));
}

// The XML reader must resolve character and entity references, decode base64 data, take a date
// without fractional seconds, and read an array inside a dictionary.
TEST(PropertyList, ReadsXml)
{
    const QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
    <key>flag</key><true/>
    <key>count</key><integer>-12</integer>
    <key>ratio</key><real>0.25</real>
    <key>name</key><string>caf&#233; &amp; more</string>
    <key>bytes</key><data>AAH+</data>
    <key>when</key><date>2020-05-01T12:30:45Z</date>
    <key>list</key><array><string>a</string><false/></array>
</dict>
</plist>
)";
    const QVariantMap expected{
        {"flag", true},
        {"count", -12},
        {"ratio", 0.25},
        {"name", QString::fromUtf8("caf\xc3\xa9 & more")},
        {"bytes", QByteArray("\x00\x01\xfe", 3)},
        {"when", utc("2020-05-01T12:30:45.000Z")},
        {"list", QVariantList{QString("a"), false}},
    };
    const std::optional<QVariant> read = PropertyList::read(xml);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->toMap(), expected);
}

// Each of these inputs must fail with a non-empty error text: empty input, plain text, a bare
// binary header, a valid binary file cut in half or missing only its last byte, and XML with a key
// that has no value.
TEST(PropertyList, RejectsWhatIsNoPropertyList)
{
    const QByteArray valid = PropertyList::toBinary(QVariantMap{{"key", QString("value")}, {"n", 1}});
    const QByteArray inputs[] = {
        QByteArray(),
        QByteArray("hello world"),
        QByteArray("bplist00"),
        valid.left(valid.size() / 2),
        valid.left(valid.size() - 1),
        QByteArray("<plist><dict><key>a</key></plist>"),
    };
    for (const QByteArray &input : inputs) {
        QString error;
        // The hex dump names the failing input in the test message, since some inputs are not
        // printable.
        EXPECT_FALSE(PropertyList::read(input, &error).has_value()) << input.toHex().constData();
        EXPECT_FALSE(error.isEmpty());
    }
}

// A property list whose root nests levels deep, each level made by wrap around the one inside.
QByteArray nestedBinary(int levels, const std::function<QVariant(const QVariant &)> &wrap)
{
    // The innermost value is true. With levels 3 the root is wrap(wrap(wrap(true))), which is 3
    // containers deep.
    QVariant value = true;
    for (int level = 0; level < levels; ++level)
        value = wrap(value);
    return PropertyList::toBinary(value);
}

// Builds the same nesting in XML: open repeated levels times, then <true/>, then close repeated.
// With 2 and <array> this gives <array><array><true/></array></array>.
QByteArray nestedXml(int levels, const QByteArray &open, const QByteArray &close)
{
    return "<plist version=\"1.0\">" + open.repeated(levels) + "<true/>" + close.repeated(levels) + "</plist>";
}

// Each form must be read at exactly 512 levels and refused at 513 with the same error text.
TEST(PropertyList, ReadsNestingUpToTheMaximumOnly)
{
    constexpr int maximum = 512;
    const struct
    {
        const char *form;
        std::function<QByteArray(int levels)> make;
    } forms[] = {
        {"binary arrays",
         [](int levels) { return nestedBinary(levels, [](const QVariant &v) { return QVariantList{v}; }); }},
        {"binary dictionaries of more than 15 entries", [](int levels) {
             // Twenty numbered keys plus inner make 21 entries. That is more than the 15 a binary
             // marker's low half-byte can count, so each dictionary's size is written as a
             // separate integer after its marker.
             return nestedBinary(levels, [](const QVariant &v) {
                 QVariantMap map{{"inner", v}};
                 for (int key = 0; key < 20; ++key)
                     map.insert(QString::number(key), key);
                 return map;
             });
         }},
        {"XML arrays", [](int levels) { return nestedXml(levels, "<array>", "</array>"); }},
        {"XML dictionaries", [](int levels) { return nestedXml(levels, "<dict><key>k</key>", "</dict>"); }},
        {"XML with quoted markup in tags",
         [](int levels) { return nestedXml(levels, "<array a=\"/>\" b=\"</array>\">", "</array >"); }},
        {"XML with comments and instructions", [](int levels) {
             // Each level also holds a comment and a processing instruction whose text looks like
             // a closing tag, plus an empty <array/>; none of these may change the counted depth.
             return nestedXml(levels, "<array><!-- </array> --><?note \"?></array>\"?><array/>", "</array>");
         }},
    };
    for (const auto &form : forms) {
        QString error;
        EXPECT_TRUE(PropertyList::read(form.make(maximum), &error).has_value())
            << form.form << ": " << error.toStdString();
        EXPECT_FALSE(PropertyList::read(form.make(maximum + 1), &error).has_value()) << form.form;
        EXPECT_EQ(error, "the property list nests more than 512 levels deep") << form.form;
    }
}

// A binary file may point to one stored object many times. The reader counts a shared value, and
// everything inside it, at each use. It refuses once the total passes a limit that grows with the
// file's size.
TEST(PropertyList, CountsSharedValuesAndTheirContentAtEachUse)
{
    QTemporaryDir folder;
    const struct
    {
        const char *python;  // written by plistlib, which writes a list or a string used twice once
        const char *refusal;  // the error's start; null when the list is read
        // Multiplied by the file's size to give the number the error must state. For example, 4
        // per byte on a 100-byte file gives 400.
        int limitPerByte = 0;
    } cases[] = {
        {"shared(3)", nullptr},
        {"['same'] * 1000", nullptr},
        {"{'key %d' % i: 'a shared value of some length' for i in range(1000)}", nullptr},
        {"shared(20)", "the property list repeats shared values beyond", 4},
        {"{'k': shared(20), 'other': 1}", "the property list repeats shared values beyond", 4},
        {"[shared(8)] * 4000", "the property list repeats shared values beyond", 4},
        {"['x' * 50000] * 10000", "the property list repeats shared strings and data beyond", 64},
        {"[b'x' * 50000] * 10000", "the property list repeats shared strings and data beyond", 64},
        {"{'k': ['\\u00e9' * 20000] * 1000}", "the property list repeats shared strings and data beyond", 64},
    };
    for (const auto &c : cases) {
        const QString path = folder.filePath("shared.bplist");
        ASSERT_EQ(PlistReference::run({"write-plist", path, c.python}), "");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray data = file.readAll();
        QString error;
        EXPECT_EQ(PropertyList::read(data, &error).has_value(), !c.refusal) << c.python << ": " << error.toStdString();
        if (c.refusal) {
            // The limit must follow the error's opening words directly. With 4 per byte and a
            // 100-byte file, the text starts with "the property list repeats shared values beyond
            // 400 ".
            EXPECT_TRUE(error.startsWith(QString("%1 %2 ").arg(c.refusal).arg(c.limitPerByte * data.size())))
                << c.python << ": " << error.toStdString();
        }
    }
}

// A value with no property list type, alone or nested inside a list or map, must make the writer
// return empty bytes and set an error.
TEST(PropertyList, RefusesValuesWithoutPropertyListForm)
{
    const QVariant values[] = {
        QVariant(),
        QVariant(QPoint(1, 2)),
        QVariant(QUrl("https://example.com")),
        QVariantList{1, QVariant()},
        QVariantMap{{"nested", QVariantList{QPoint()}}},
    };
    for (const QVariant &value : values) {
        QString error;
        EXPECT_TRUE(PropertyList::toBinary(value, &error).isEmpty()) << value.typeName();
        EXPECT_FALSE(error.isEmpty());
    }
}

} // namespace
