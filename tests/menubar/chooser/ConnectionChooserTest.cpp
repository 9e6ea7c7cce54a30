/*
 * Tests the connection chooser on ChooserFixture. It covers the window's size and tile layout for
 * several connection counts, typed keys and the log lines written for bad ones, clicks, repeated
 * and nested requests, and cancelling by closing the window or by saving new connections. Further
 * tests cover the Ctrl-drop path through DropRoutine to the upload recorder, and which image names
 * a record gets from its upload method. A chooser answers its caller once, and an empty key with
 * both switches off means cancel. The last test saves screenshots for a person to look at.
 */
#include "core/CoreStrings.h"
#include "menubar/chooser/ConnectionImage.h"
#include "menubar/chooser/QVConnectionView.h"
#include "menubar/chooser/QVUploadSettingsViewController.h"
#include "tests/menubar/chooser/ChooserFixture.h"
#include "tests/support/BuildTree.h"
#include "tests/support/MainThread.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QTest>

#include <algorithm>
#include <cstdio>

namespace {

// Upper bound for waiting on work queued to the main thread after a drop.
constexpr int waitLimitMs = 5000;

// Reads the tile's number label; a tile without one would make this dereference null.
QString numberOf(const QVConnectionView *tile)
{
    return tile->findChild<QLabel *>(QStringLiteral("connectionNumber"))->text();
}

QString nameOf(const QVConnectionView *tile)
{
    return tile->findChild<QLabel *>(QStringLiteral("connectionName"))->text();
}

// height is the expected window height, and tileNames the names read from top to bottom.
struct SizeCase
{
    int connections;
    int height;
    QStringList tileNames;  // top to bottom
};

class ChooserSizeTest : public ChooserFixture, public testing::WithParamInterface<SizeCase>
{
};

TEST_P(ChooserSizeTest, ShowsTheNineOldestConnectionsAsNumberedTilesAboveTheSwitches)
{
    saveConnections(GetParam().connections);
    open();
    QWidget *window = m_chooser.window();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->size(), QSize(350, GetParam().height));
    QList<QVConnectionView *> tiles = window->findChildren<QVConnectionView *>();
    // findChildren does not return the tiles in layout order, so they are sorted by y before the
    // numbering is checked.
    std::sort(tiles.begin(), tiles.end(), [](auto *a, auto *b) { return a->y() < b->y(); });
    QStringList names;
    for (int index = 0; index < tiles.size(); ++index) {
        names << nameOf(tiles[index]);
        EXPECT_EQ(numberOf(tiles[index]), QString::number(index + 1));
        // Tiles are stacked 50 pixels apart from the top, so the third tile (index 2) is expected
        // at QRect(0, 100, 350, 50).
        EXPECT_EQ(tiles[index]->geometry(), QRect(0, 50 * index, 350, 50));
    }
    EXPECT_EQ(names, GetParam().tileNames);
    // The switch strip is the bottom 35 pixels; with a height of 135 it starts at y 100.
    EXPECT_EQ(m_chooser.settingsViewController()->geometry(), QRect(0, GetParam().height - 35, 350, 35));
    EXPECT_TRUE(m_chooser.settingsViewController()->landingPageSwitch()->isChecked());
    EXPECT_FALSE(m_chooser.settingsViewController()->urlShortenerSwitch()->isChecked());
}

// Height is 50 per tile plus the 35-pixel strip: two connections give 135, twelve show only nine
// tiles and give 485, and zero gets the same 85 as one.
INSTANTIATE_TEST_SUITE_P(
    Connections, ChooserSizeTest,
    testing::Values(SizeCase{0, 85, {}}, SizeCase{1, 85, {"Server 1"}},
                    SizeCase{2, 135, {"Server 1", "Server 2"}},
                    SizeCase{12, 485,
                             {"Server 1", "Server 2", "Server 3", "Server 4", "Server 5", "Server 6", "Server 7",
                              "Server 8", "Server 9"}}));

struct KeyCase
{
    const char *title;
    int connections;
    QString keys;  // "\x1b" is Escape
    QList<Choice> choices;
    QString log;  // a line the chooser writes, empty for none
    // Whether the chooser window is still there after the keys.
    bool staysOpen;
};

// Only the title is printed, so a failure names its case.
void PrintTo(const KeyCase &c, std::ostream *out)
{
    *out << c.title;
}

class ChooserKeyTest : public ChooserFixture, public testing::WithParamInterface<KeyCase>
{
};

TEST_P(ChooserKeyTest, AnswersTypedKeysOnce)
{
    const KeyCase &c = GetParam();
    saveConnections(c.connections);
    open();
    // Only stderr written while typing is captured, so the log from opening is not searched.
    testing::internal::CaptureStderr();
    type(c.keys);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(m_choices, c.choices);
    // An empty log in the case means no line is looked for, not that nothing may be written.
    if (!c.log.isEmpty()) {
        EXPECT_NE(log.find(c.log.toStdString()), std::string::npos) << log;
    }
    EXPECT_EQ(m_chooser.window() != nullptr, c.staysOpen);
}

// Letters change the switches before the digit picks: "L2" turns the landing page off, "lL2"
// toggles it twice and ends back on, and "s1" turns the shortener on. A zero, a digit past the
// tiles or another letter only logs and leaves the window open, while Escape cancels even with no
// connections.
INSTANTIATE_TEST_SUITE_P(
    Keys, ChooserKeyTest,
    testing::Values(
        KeyCase{"TwoPicksTheSecond", 2, "2", {{"key-2", true, false}}, {}, false},
        KeyCase{"NinePicksTheNinthOfTwelve", 12, "9", {{"key-9", true, false}}, {}, false},
        KeyCase{"NumberPastTheTiles", 2, "3", {}, "Invalid index 3, aborting...", true},
        KeyCase{"AnyDigitWithoutConnections", 0, "1", {}, "Invalid index 1, aborting...", true},
        KeyCase{"CapitalLTogglesTheLandingPage", 2, "L2", {{"key-2", false, false}}, {}, false},
        KeyCase{"LowerSTogglesTheShortener", 2, "s1", {{"key-1", true, true}}, {}, false},
        KeyCase{"TwiceBackToTheSetting", 2, "lL2", {{"key-2", true, false}}, {}, false},
        KeyCase{"ZeroIsNotANumber", 2, "0", {}, "Invalid input 0, not a number...", true},
        KeyCase{"OtherLetters", 2, "x", {}, "Invalid input x, not a number...", true},
        KeyCase{"EscapeCancels", 2, "\x1b", {{"", false, false}}, {}, false},
        KeyCase{"EscapeWithoutConnections", 0, "\x1b", {{"", false, false}}, {}, false}),
    [](const testing::TestParamInfo<KeyCase> &info) { return std::string(info.param.title); });

TEST_F(ChooserFixture, AClickOnATileChoosesItWithTheSwitchStates)
{
    open();
    testing::internal::CaptureStderr();
    // A click answers with the current switch states and logs the key it chose.
    QTest::mouseClick(tile(2), Qt::LeftButton);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(m_choices, QList<Choice>({{"key-2", true, false}}));
    EXPECT_NE(log.find("Mouse down on key-2"), std::string::npos) << log;
    EXPECT_FALSE(m_chooser.window());
}

TEST_F(ChooserFixture, ASecondRequestIsAnsweredWithNothingAndTheFirstKeepsItsChooser)
{
    open();
    QWidget *first = m_chooser.window();
    QList<Choice> second;
    testing::internal::CaptureStderr();
    // The second request is answered at once with a cancel, while the first chooser stays and
    // answers only its own caller with the later "1".
    m_chooser.showConnectionChooser([&](const QString &key, bool landingPage, bool shortener) {
        second << Choice{key, landingPage, shortener};
    });
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Reusing the connection window should never happen..."), std::string::npos) << log;
    EXPECT_EQ(second, QList<Choice>({{"", false, false}}));
    EXPECT_EQ(m_chooser.window(), first);
    type("1");
    EXPECT_EQ(m_choices, QList<Choice>({{"key-1", true, false}}));
    EXPECT_EQ(second.size(), 1);
}

TEST_F(ChooserFixture, ClosingTheWindowOrSavingTheConnectionsCancelsOnce)
{
    open();
    // Closing the window cancels once, and saving connections while a chooser is open cancels and
    // closes it too.
    m_chooser.window()->close();
    EXPECT_FALSE(m_chooser.window());
    open();
    saveConnections(3);
    EXPECT_FALSE(m_chooser.window());
    EXPECT_EQ(m_choices, QList<Choice>({{"", false, false}, {"", false, false}}));
    // The next chooser is built from the saved connections and answers its own caller only.
    open();
    // "3" is valid only because the new chooser reads the three connections just saved.
    type("3");
    EXPECT_EQ(m_choices.size(), 3);
    EXPECT_EQ(m_choices.last(), (Choice{"key-3", true, false}));
}

TEST_F(ChooserFixture, ACallerAskingAgainFromItsCallbackGetsANewChooser)
{
    bool askedAgain = false;
    // The callback opens a new chooser from inside the first answer; the "1" goes to this callback
    // only, so m_choices holds just the "2" sent to the new chooser.
    m_chooser.showConnectionChooser([&](const QString &, bool, bool) {
        askedAgain = true;
        open();
    });
    type("1");
    EXPECT_TRUE(askedAgain);
    ASSERT_TRUE(m_chooser.window());
    type("2");
    EXPECT_EQ(m_choices, QList<Choice>({{"key-2", true, false}}));
}

TEST_F(ChooserFixture, ACtrlDropAsksForTheConnectionAndUploadsToTheOneTyped)
{
    DropPayload payload;
    payload.filePaths = {QStringLiteral("/files/picture.png"), QStringLiteral("/files/notes.txt")};
    payload.itemCount = 2;
    // DropRoutine's request goes to the delegate's showConnectionChooser and from there to
    // m_chooser; flush runs any work that was queued before the window is looked for.
    m_drops.draggingEnded(payload, Qt::ControlModifier);
    MainThread::flush(waitLimitMs);
    ASSERT_TRUE(m_chooser.window()) << "a drop with Ctrl opened no chooser";
    EXPECT_TRUE(m_uploads.uploads.isEmpty());
    // "s2" turns the shortener on and picks key-2; with the landing page on as well, both skip
    // flags come out false, and only the first of the two files is uploaded.
    type("s2");
    ASSERT_EQ(m_uploads.uploads.size(), 1);
    const UploadStarter::Item &item = m_uploads.uploads.first();
    EXPECT_EQ(item.path, QStringLiteral("/files/picture.png"));
    EXPECT_EQ(item.connectionKey, QStringLiteral("key-2"));
    EXPECT_FALSE(item.skipLandingPage);
    EXPECT_FALSE(item.skipURLShortener);
}

TEST_F(ChooserFixture, ACtrlDropCancelledWithEscapeUploadsNothing)
{
    DropPayload payload;
    payload.filePaths = {QStringLiteral("/files/picture.png")};
    payload.itemCount = 1;
    m_drops.draggingEnded(payload, Qt::ControlModifier);
    MainThread::flush(waitLimitMs);
    // Escape cancels, and a cancelled choice starts no upload.
    type("\x1b");
    EXPECT_TRUE(m_uploads.uploads.isEmpty());
}

struct ImageCase
{
    // An invalid value means the record gets no upload method entry at all.
    QVariant uploadMethod;  // invalid: no value
    QString small;
    QString big;
};

class ConnectionImageTest : public testing::TestWithParam<ImageCase>
{
};

TEST_P(ConnectionImageTest, PicksTheImagesByUploadMethod)
{
    QVariantMap record{{CoreStrings::key, "K"}};
    if (GetParam().uploadMethod.isValid())
        record.insert(CoreStrings::uploadMethod, GetParam().uploadMethod);
    EXPECT_EQ(ConnectionImage::smallImageForConnection(record), GetParam().small);
    EXPECT_EQ(ConnectionImage::bigImageForConnection(record), GetParam().big);
    const QPixmap image = ConnectionImage::pixmap(GetParam().big, record, 32);
    // A pixmap is expected exactly when the big image name is not empty.
    EXPECT_EQ(image.isNull(), GetParam().big.isEmpty());
}

// A missing method, an empty one and "scp" all give the scp image. "ftp" gives empty names and a
// null pixmap, and "fwcloud" is the only case whose small and big images differ.
INSTANTIATE_TEST_SUITE_P(
    Methods, ConnectionImageTest,
    testing::Values(ImageCase{"scp", "small-scp", "small-scp"}, ImageCase{"", "small-scp", "small-scp"},
                    ImageCase{QVariant(), "small-scp", "small-scp"}, ImageCase{"s3", "small-s3", "small-s3"},
                    ImageCase{"rackspace", "small-cloudfiles", "small-cloudfiles"},
                    ImageCase{"customs3", "upload", "upload"}, ImageCase{"drive", "drive", "drive"},
                    ImageCase{"b2", "backblaze-flame", "backblaze-flame"},
                    ImageCase{"fwcloud", "menu", "Ferrywing-Logo"}, ImageCase{"azure", "azure-blob", "azure-blob"},
                    ImageCase{"ftp", "", ""}));

}

namespace {

// Pictures of the chooser with twelve connections and with none, for a person to look at.
TEST_F(ChooserFixture, Looks)
{
    // Writes into the build tree's test output folder, creating it when needed.
    const QString folder = BuildTree::testOutput("dropzone");
    QDir().mkpath(folder);
    for (const int connections : {12, 0}) {
        saveConnections(connections);
        open();
        if (connections)
            QTest::mouseMove(tile(2));
        const QString path = folder + QStringLiteral("/chooser-%1.png").arg(connections);
        EXPECT_TRUE(m_chooser.window()->grab().save(path));
        std::printf("screenshot: %s\n", qPrintable(path));
        // Escape closes this chooser, so the next open() is not answered as a second request.
        type("\x1b");
    }
}

}
