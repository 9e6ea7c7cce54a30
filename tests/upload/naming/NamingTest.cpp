/*
 * Checks the upload naming helpers against tables of cases: how prepareFilename turns a local name
 * into a remote one under each naming mode, how slugalize and urlencode rewrite text, how random
 * names are drawn, and how a file name splits into extension and base. The fixture pins the clock
 * to fixedSeconds before each test and lifts the pin afterwards, so time-based names are
 * predictable. Each table test loops over its cases and tags every failure with the case, so one
 * run reports every mismatch.
 */
#include "platform/base/Clock.h"
#include "upload/naming/RemoteNaming.h"
#include "upload/naming/StringInflections.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Every time-based name in the cases below is this value written in decimal digits, because SetUp
// makes the clock return it.
constexpr qint64 fixedSeconds = 1514800800;

class NamingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The clock override applies to the whole process, so TearDown must undo it or later
        // suites would see a frozen time.
        Clock::setNowForTesting([] { return QDateTime::fromSecsSinceEpoch(fixedSeconds); });
    }
    // Hands the clock an empty function to undo the override set in SetUp.
    void TearDown() override { Clock::setNowForTesting({}); }
};


TEST_F(NamingTest, NamingModes)
{
    struct Case
    {
        const char *what;
        QString name;
        // A plain integer rather than the enum, so a case can pass an out-of-range value such as
        // 7, which must behave like Keep.
        qint64 mode;
        // Length of the random part. As the cases show, 0 and values above 42 fall back to 10.
        qint64 length;
        QString pattern;  // the whole result must match
    };
    const QString seconds = QString::number(fixedSeconds);
    // Worked example: "My File (1)" becomes "My-File-1-", because the space turns into a dash, "
    // (" merges into one dash, and the closing ")" leaves a trailing one. In time-suffix mode the
    // slug gets "-" and the seconds appended, and "50%1 off" checks that "%1" in a name is treated
    // as plain text. Dots are escaped because each pattern is a regular expression.
    const QList<Case> cases = {
        {"keep", "My File (1)", RemoteNaming::Keep, 10, "My-File-1-"},
        {"unknown mode keeps", "My File (1)", 7, 10, "My-File-1-"},
        {"random suffix", "shot", RemoteNaming::RandomSuffix, 10, "shot-[A-Za-z0-9]{10}"},
        {"random suffix, length 0 is 10", "shot", RemoteNaming::RandomSuffix, 0, "shot-[A-Za-z0-9]{10}"},
        {"random suffix, length 42", "shot", RemoteNaming::RandomSuffix, 42, "shot-[A-Za-z0-9]{42}"},
        {"random suffix, length 43 is 10", "shot", RemoteNaming::RandomSuffix, 43, "shot-[A-Za-z0-9]{10}"},
        {"random only ignores the name", "Secret plans", RemoteNaming::RandomOnly, 5, "[A-Za-z0-9]{5}"},
        {"time suffix", "Screen Shot 2018-01-01 at 10.00.00", RemoteNaming::TimeSuffix, 10,
         "Screen-Shot-2018-01-01-at-10\\.00\\.00-" + seconds},
        {"time suffix after a name holding a placeholder", "50%1 off", RemoteNaming::TimeSuffix, 10,
         "50-1-off-" + seconds},
        {"time only", "anything", RemoteNaming::TimeOnly, 10, seconds},
        {"tar kept in time-only mode", "backup.tar", RemoteNaming::TimeOnly, 10, seconds + "\\.tar"},
        {"tar kept while keeping", "my backup.tar", RemoteNaming::Keep, 10, "my-backup\\.tar"},
        {"accents stay", QString::fromUtf8("café crème"), RemoteNaming::Keep, 10, QString::fromUtf8("café-crème")},
        {"path separators cannot leave the folder", "../../etc/passwd", RemoteNaming::Keep, 10,
         "\\.\\.-\\.\\.-etc-passwd"},
        {"empty name gets a random one", "", RemoteNaming::Keep, 8, "[A-Za-z0-9]{8}"},
        {"dot gets a random one", ".", RemoteNaming::Keep, 8, "[A-Za-z0-9]{8}"},
        {"dot dot gets a random one", "..", RemoteNaming::Keep, 8, "[A-Za-z0-9]{8}"},
        {"dot dot before tar gets a random one", "...tar", RemoteNaming::Keep, 8, "[A-Za-z0-9]{8}\\.tar"},
    };
    for (const Case &c : cases) {
        const QString prepared = RemoteNaming::prepareFilename(c.name, c.mode, c.length);
        // Wrapping the pattern in ^(?:...)$ forces a whole-name match, so a name with extra text
        // around a matching part fails.
        EXPECT_TRUE(QRegularExpression("^(?:" + c.pattern + ")$").match(prepared).hasMatch())
            << c.what << ": " << prepared.toStdString();
        // No mode may leave a slash, so a remote name cannot reach outside its folder.
        EXPECT_FALSE(prepared.contains('/')) << c.what;
    }
}

TEST_F(NamingTest, Slugs)
{
    struct Case
    {
        QString text;
        QString slug;
    };
    // Letters of any script, digits, dots and underscores stay, and so do combining accents. Each
    // run of other characters becomes a single dash, and runs at either end are kept as a dash: "
    // spaced   out  " gives "-spaced-out-", and "emoji 😀 here" collapses space, emoji and space
    // into one dash.
    const QList<Case> cases = {
        {"My File (1)", "My-File-1-"},
        {"a/b:c", "a-b-c"},
        {"photo.final.png", "photo.final.png"},
        {"  spaced   out  ", "-spaced-out-"},
        {QString::fromUtf8("Zürich Straße"), QString::fromUtf8("Zürich-Straße")},
        {QString::fromUtf8("cafe\u0301"), QString::fromUtf8("cafe\u0301")},  // decomposed accent stays with its letter
        {QString::fromUtf8("日本語 テキスト"), QString::fromUtf8("日本語-テキスト")},
        {"snake_case", "snake_case"},
        {"emoji \U0001F600 here", "emoji-here"},
        {"back\\slash", "back-slash"},
        {"..", ".."},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(StringInflections::slugalize(c.text), c.slug) << c.text.toStdString();
}

TEST_F(NamingTest, UrlEncoding)
{
    struct Case
    {
        QString text;
        QString encoded;
    };
    // A space becomes '+', and letters, digits and "-._~" pass through. Everything else is
    // percent-encoded byte by byte from UTF-8, so 'ü' gives two escapes, and '/', '%' and the
    // query delimiters are escaped too.
    const QList<Case> cases = {
        {"a b", "a+b"},
        {"a/b", "a%2Fb"},
        {QString::fromUtf8("ü"), "%C3%BC"},
        {"AZaz09-._~", "AZaz09-._~"},
        {"a&b=c?d#e%", "a%26b%3Dc%3Fd%23e%25"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(StringInflections::urlencode(c.text), c.encoded) << c.text.toStdString();
}

TEST_F(NamingTest, RandomNamesUseTheAlphabetAndTheExactLength)
{
    const QString alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // The length -1 checks that a negative length yields an empty name rather than failing, which
    // is what qMax(length, 0) expects.
    for (const int length : {-1, 0, 1, 10, 32, 42}) {
        const QString name = RemoteNaming::genRandStringLength(length);
        EXPECT_EQ(name.size(), qMax(length, 0));
        for (const QChar character : name)
            EXPECT_TRUE(alphabet.contains(character)) << static_cast<int>(character.unicode());
    }
    // Many draws reach every character of the alphabet and repeat no name.
    QSet<QChar> seen;
    QSet<QString> names;
    for (int i = 0; i < 200; ++i) {
        const QString name = RemoteNaming::genRandStringLength(32);
        names.insert(name);
        for (const QChar character : name)
            seen.insert(character);
    }
    // 200 names of 32 characters make 6400 draws from 62 characters, so this fails mainly when
    // some character can never come out.
    EXPECT_EQ(seen.size(), alphabet.size());
    // Two equal 32-character names among 200 are practically impossible by chance, so any repeat
    // fails.
    EXPECT_EQ(names.size(), 200);
}

TEST_F(NamingTest, PathExtensions)
{
    struct Case
    {
        QString fileName;
        QString extension;
        QString base;
    };
    // Only the text after the last dot counts, and only when something stands on both sides of
    // that dot. So ".bashrc" has no extension, "name." keeps its dot in the base, and "...txt"
    // splits at the last dot into ".." and "txt".
    const QList<Case> cases = {
        {"photo.png", "png", "photo"}, {"backup.tar.gz", "gz", "backup.tar"},
        {"README", "", "README"},      {".bashrc", "", ".bashrc"},
        {"name.", "", "name."},        {"...txt", "txt", ".."},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(RemoteNaming::pathExtension(c.fileName), c.extension) << c.fileName.toStdString();
        EXPECT_EQ(RemoteNaming::deletingPathExtension(c.fileName), c.base) << c.fileName.toStdString();
    }
}

}  // namespace
