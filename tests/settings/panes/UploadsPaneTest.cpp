#include "tests/settings/PrefsFixture.h"

#include "core/SecureDefaults.h"
#include "platform/plist/UserDefaults.h"
#include "settings/panes/QVSettings_UploadsViewController.h"
#include "upload/UploadSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStandardItemModel>
#include <QTest>

namespace {

const QStringList secureKeys = {"markdown", "randomizeFilenames", "randomizeFilenamesLength", "shortener",
                                "shortenerFerwy", "shortenerCustom", "shortenerEndpoint", "shortenerParameter",
                                "shortenerMethod", "copyBeforeComplete", "alwaysAskForConnection"};
const QStringList plainKeys = {"appendFilehash", "zone", "zoneSize", "zonePosition"};

// The settings as another reader finds them in the file: a fresh store, a real decrypt.
struct Stored
{
    UserDefaults defaults{UserDefaults::standard().filePath()};
    SecureDefaults settings{defaults};
    Stored() { settings.setSecret(SecureDefaults::defaultSecret()); }
    // The value as stored, decrypted; invalid when absent.
    QVariant secure(const QString &key) const
    {
        const QVariant value = defaults.object(key);
        return value.isValid() ? settings.decrypt(value, key) : QVariant();
    }
    QVariant plain(const QString &key) const { return defaults.object(key); }
};

class UploadsPaneTest : public PrefsFixture
{
protected:
    void SetUp() override
    {
        PrefsFixture::SetUp();
        for (const QString &key : secureKeys + plainKeys)
            UserDefaults::standard().remove(key);
        reopen();
    }

    void reopen()
    {
        pane.reset();
        pane = std::make_unique<QVSettings_UploadsViewController>();
    }
    template <typename T>
    T *control(const char *name) const
    {
        T *widget = pane->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // A choice as the user makes it: the pop-up's activation, not a selection set by code.
    void choose(const char *name, int index) const
    {
        QComboBox *box = control<QComboBox>(name);
        ASSERT_TRUE(box->isEnabled()) << name;
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    std::vector<bool> customControlsEnabled() const
    {
        return {control<QLineEdit>("shortenerEndpoint")->isEnabled(),
                control<QLineEdit>("shortenerParameter")->isEnabled(),
                control<QComboBox>("shortenerMethod")->isEnabled(),
                control<QPushButton>("configureButton")->isEnabled()};
    }

    std::unique_ptr<QVSettings_UploadsViewController> pane;
};

TEST_F(UploadsPaneTest, withNothingStoredShowsTheDefaults)
{
    EXPECT_EQ(control<QComboBox>("randomizeSelect")->currentText(), "Keep original filename");
    EXPECT_EQ(control<QSlider>("randomizeFilenamesLength")->value(), 10);
    EXPECT_EQ(control<QLabel>("randomPartLength")->text(), "(10)");
    EXPECT_FALSE(control<QSlider>("randomizeFilenamesLength")->isEnabled());
    EXPECT_EQ(control<QComboBox>("shortenerSelect")->currentText(), "Do not shorten URL");
    EXPECT_EQ(customControlsEnabled(), std::vector<bool>(4, false));
    EXPECT_FALSE(control<QCheckBox>("zoneSwitch")->isChecked());
    EXPECT_EQ(control<QComboBox>("zoneSizeSelect")->currentText(), "small");
    EXPECT_EQ(control<QComboBox>("zonePositionSelect")->currentText(), "left-top");
    EXPECT_EQ(control<QLineEdit>("shortenerParameter")->toolTip(),
              "Name of the parameter that is used to submit the original (long) URL");
    EXPECT_EQ(control<QLineEdit>("shortenerEndpoint")->toolTip(),
              "URL to the API endpoint of your custom URL shortener");
    for (const QString &key : secureKeys + plainKeys)
        EXPECT_FALSE(Stored().plain(key).isValid()) << "opening the pane stores nothing: " << key.toStdString();
}

TEST_F(UploadsPaneTest, shortenerItemsStoreTheirThreeFlagsAndReadBack)
{
    struct Case
    {
        int item;
        bool shortener, ferwy, custom;
        bool customControls;
    };
    const Case cases[] = {
        {2, true, false, true, true},
        {1, true, true, false, false},
        {0, false, false, false, false},
    };
    for (const Case &c : cases) {
        choose("shortenerSelect", c.item);
        const Stored stored;
        EXPECT_EQ(stored.secure("shortener").toBool(), c.shortener) << c.item;
        EXPECT_EQ(stored.secure("shortenerFerwy").toBool(), c.ferwy) << c.item;
        EXPECT_EQ(stored.secure("shortenerCustom").toBool(), c.custom) << c.item;
        EXPECT_EQ(customControlsEnabled(), std::vector<bool>(4, c.customControls)) << c.item;
        reopen();
        EXPECT_EQ(control<QComboBox>("shortenerSelect")->currentIndex(), c.item);
        EXPECT_EQ(customControlsEnabled(), std::vector<bool>(4, c.customControls)) << c.item;
    }
}

// Google's shortener is gone: shortening on with neither the product's nor a custom one chosen, as the general pane
// and older versions store it, uses the product's, and the pane says so.
TEST_F(UploadsPaneTest, shorteningWithoutAChoiceShowsTheProductsShortener)
{
    SecureDefaults::shared().setValue(UploadSettings::shortener, true);
    reopen();
    QComboBox *select = control<QComboBox>("shortenerSelect");
    EXPECT_EQ(select->currentText(), "Use ferwy.net shortener");
    EXPECT_EQ(select->count(), 3);
    for (int item = 0; item < select->count(); ++item)
        EXPECT_FALSE(select->itemText(item).contains("goo.gl")) << select->itemText(item).toStdString();
    EXPECT_EQ(customControlsEnabled(), std::vector<bool>(4, false));
}

TEST_F(UploadsPaneTest, customShortenerFieldsStoreEveryKeystrokeAndOutliveTurningShorteningOff)
{
    choose("shortenerSelect", 2);
    QLineEdit *endpoint = control<QLineEdit>("shortenerEndpoint");
    for (const QString &prefix : {QStringLiteral("h"), QStringLiteral("ht"), QStringLiteral("htt")}) {
        QTest::keyClick(endpoint, prefix.back().toLatin1());
        EXPECT_EQ(Stored().secure("shortenerEndpoint").toString(), prefix);
    }
    QTest::keyClicks(control<QLineEdit>("shortenerParameter"), "url");
    choose("shortenerMethod", 1);
    EXPECT_EQ(Stored().secure("shortenerMethod").toLongLong(), 1) << "GET";

    choose("shortenerSelect", 0);
    const Stored stored;
    EXPECT_EQ(stored.secure("shortenerEndpoint").toString(), "htt");
    EXPECT_EQ(stored.secure("shortenerParameter").toString(), "url");
    reopen();
    EXPECT_EQ(control<QLineEdit>("shortenerEndpoint")->text(), "htt");
    EXPECT_EQ(control<QComboBox>("shortenerMethod")->currentText(), "GET");
}

TEST_F(UploadsPaneTest, fileNameModesEnableTheLengthForRandomNamesOnly)
{
    const char *const titles[] = {"Keep original filename", "Add random suffix", "Completely randomize",
                                  "Add timestamp suffix", "Use timestamp"};
    for (int mode : {1, 3, 2, 4, 0}) {
        choose("randomizeSelect", mode);
        EXPECT_EQ(Stored().secure("randomizeFilenames").toLongLong(), mode);
        const bool random = mode == 1 || mode == 2;
        EXPECT_EQ(control<QSlider>("randomizeFilenamesLength")->isEnabled(), random) << mode;
        EXPECT_EQ(control<QPushButton>("configureRandomButton")->isEnabled(), random) << mode;
        reopen();
        EXPECT_EQ(control<QComboBox>("randomizeSelect")->currentText(), titles[mode]);
    }
}

TEST_F(UploadsPaneTest, randomLengthsOutside1To42AreShownButNotStored)
{
    struct Case
    {
        int value;
        qint64 stored;
    };
    const Case cases[] = {{7, 7}, {0, 7}, {43, 7}, {1, 1}, {42, 42}, {-1, 42}};
    for (const Case &c : cases) {
        pane->saveRandomPartSlider(c.value);
        EXPECT_EQ(control<QLabel>("randomPartLength")->text(), QString("(%1)").arg(c.value));
        EXPECT_EQ(Stored().secure("randomizeFilenamesLength").toLongLong(), c.stored) << c.value;
    }
    reopen();
    EXPECT_EQ(control<QSlider>("randomizeFilenamesLength")->value(), 42);
    EXPECT_EQ(control<QLabel>("randomPartLength")->text(), "(42)");
}

TEST_F(UploadsPaneTest, switchesStoreTheirOwnSettingInTheirOwnStore)
{
    struct Case
    {
        const char *control;
        const char *key;
        bool secure;
    };
    const Case cases[] = {{"markdownSwitch", "markdown", true},
                          {"cpyBeforeCompleteSwitch", "copyBeforeComplete", true},
                          {"hashSwitch", "appendFilehash", false},
                          {"askForConnectionSwitch", "alwaysAskForConnection", true},
                          {"zoneSwitch", "zone", false}};
    for (const Case &c : cases) {
        for (bool on : {true, false}) {
            control<QCheckBox>(c.control)->click();
            const Stored stored;
            EXPECT_EQ(c.secure ? stored.secure(c.key) : stored.plain(c.key), QVariant(on)) << c.key;
            if (c.secure)
                EXPECT_EQ(stored.plain(c.key).typeId(), QMetaType::QByteArray) << "encrypted: " << c.key;
            else
                EXPECT_FALSE(stored.secure(c.key).isValid()) << c.key;
            reopen();
            EXPECT_EQ(control<QCheckBox>(c.control)->isChecked(), on) << c.key;
        }
    }
}

TEST_F(UploadsPaneTest, zoneSizeAndPositionStorePlainIndicesAndReadBack)
{
    const char *const positions[] = {"left-top",  "left-center",  "left-bottom", "right-top", "right-center",
                                     "right-bottom", "top-left", "top-center", "top-right"};
    for (int position = 8; position >= 0; --position) {
        pane->saveZonePosition(position);
        pane->saveZoneSize(position % 2);
        EXPECT_EQ(Stored().plain("zonePosition").toLongLong(), position);
        EXPECT_EQ(Stored().plain("zoneSize").toLongLong(), position % 2);
        reopen();
        EXPECT_EQ(control<QComboBox>("zonePositionSelect")->currentText(), positions[position]);
        EXPECT_EQ(control<QComboBox>("zoneSizeSelect")->currentText(), position % 2 ? "large" : "small");
    }
    UserDefaults::standard().setObject("zonePosition", 9);
    UserDefaults::standard().setObject("zone", true);
    reopen();
    EXPECT_EQ(control<QComboBox>("zonePositionSelect")->currentText(), "left-top") << "9 is no position";
    EXPECT_TRUE(control<QCheckBox>("zoneSwitch")->isChecked());
    for (const char *name : {"zoneSwitch", "zoneSizeSelect", "zonePositionSelect", "zoneHelpButton"})
        EXPECT_TRUE(control<QWidget>(name)->isEnabled()) << name;
}

TEST_F(UploadsPaneTest, accessibleNamesAndTheWindowsPane)
{
    EXPECT_EQ(control<QCheckBox>("markdownSwitch")->accessibleName(), "Enable markdown conversion to HTML");
    EXPECT_EQ(control<QComboBox>("randomizeSelect")->accessibleName(), "Randomize file names preferences");
    EXPECT_EQ(control<QWidget>("urlShortener")->accessibleName(), "URL shortener preferences");
    EXPECT_EQ(control<QCheckBox>("cpyBeforeCompleteSwitch")->accessibleName(),
              "Copy URL to clipboard before upload finishes");
    EXPECT_EQ(control<QCheckBox>("askForConnectionSwitch")->accessibleName(),
              "Ask for connection to use before every upload");
    EXPECT_EQ(control<QCheckBox>("zoneSwitch")->accessibleName(), "Enable Ferrywing Zone");
    EXPECT_EQ(control<QComboBox>("zoneSizeSelect")->accessibleName(), "Select Zone Size");
    EXPECT_EQ(control<QComboBox>("zonePositionSelect")->accessibleName(), "Select Zone Position");

    window->switchViewControllerWithTag(2);
    EXPECT_EQ(window->windowTitle(), "Uploads");
    EXPECT_NE(window->pane(2)->findChild<QComboBox *>("shortenerSelect"), nullptr);
    saveScreenshot(window.get(), "preferences-uploads");
}

}
