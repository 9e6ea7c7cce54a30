#include "core/SecureDefaults.h"
#include "platform/UserDefaults.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// One installation's settings file.
class SettingTest : public testing::Test
{
protected:
    SettingTest() { m_settings->setSecret(SecureDefaults::defaultSecret()); }

    QString path() const { return m_folder.filePath("defaults.plist"); }

    QTemporaryDir m_folder;
    std::unique_ptr<UserDefaults> m_defaults = std::make_unique<UserDefaults>(path());
    std::unique_ptr<SecureDefaults> m_settings = std::make_unique<SecureDefaults>(*m_defaults);
};

}

TEST_F(SettingTest, ValuesItsReadersCannotUseReadAsTheDefault)
{
    const Setting<qint64> mode{.key = "mode", .defaultValue = 2, .range = {0, 4}};
    const Setting<bool> flag{.key = "flag", .defaultValue = true};
    const Setting<bool> plainFlag{.key = "plainFlag", .store = SettingStore::plain};
    const Setting<QString> address{.key = "address", .store = SettingStore::plain, .defaultValue = "https://a.example"};
    const Setting<QString> marker{.key = "marker"};
    struct Case
    {
        const char *what;
        std::function<void()> store;
        std::function<QVariant()> read;
        QVariant expected;
    };
    const Case cases[] = {
        {"integer in range", [&] { m_settings->setInteger(4, "mode"); },
         [&] { return qlonglong(m_settings->value(mode)); }, qlonglong(4)},
        {"integer above the range", [&] { m_settings->setInteger(7, "mode"); },
         [&] { return qlonglong(m_settings->value(mode)); }, qlonglong(2)},
        {"integer below the range", [&] { m_settings->setInteger(-1, "mode"); },
         [&] { return qlonglong(m_settings->value(mode)); }, qlonglong(2)},
        {"fraction truncated", [&] { m_settings->setDouble(3.75, "mode"); },
         [&] { return qlonglong(m_settings->value(mode)); }, qlonglong(3)},
        {"text where an integer belongs", [&] { m_settings->setObject(QString("3"), "mode"); },
         [&] { return qlonglong(m_settings->value(mode)); }, qlonglong(2)},
        {"plain value where an encrypted one belongs", [&] { m_defaults->setObject("mode", qlonglong(3)); },
         [&] { return qlonglong(m_settings->value(mode)); }, qlonglong(2)},
        {"stored NO", [&] { m_settings->setBool(false, "flag"); }, [&] { return m_settings->value(flag); }, false},
        {"data where a boolean belongs", [&] { m_settings->setObject(QByteArray("1"), "flag"); },
         [&] { return m_settings->value(flag); }, true},
        {"plain text read as a boolean", [&] { m_defaults->setObject("plainFlag", QString("YES")); },
         [&] { return m_settings->value(plainFlag); }, true},
        {"empty text where there is a default", [&] { m_defaults->setObject("address", QString("")); },
         [&] { return m_settings->value(address); }, QString("https://a.example")},
        {"empty text stays empty without a default", [&] { m_settings->setObject(QString(""), "marker"); },
         [&] { return QVariant(m_settings->value(marker).isNull()); }, false},
        {"unset text without a default", [] {}, [&] { return QVariant(m_settings->value(marker).isNull()); }, true},
    };
    for (const Case &c : cases) {
        for (const char *key : {"mode", "flag", "plainFlag", "address", "marker"})
            m_defaults->remove(key);
        c.store();
        EXPECT_EQ(c.read(), c.expected) << c.what;
    }
}
