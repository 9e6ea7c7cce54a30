#pragma once

#include "core/connections/ConnectionStore.h"
#include "core/SecureDefaults.h"
#include "platform/desktop/Alert.h"
#include "platform/base/Clock.h"
#include "platform/security/Keychain.h"
#include "settings/connections/ConnectionRecords.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QVariant>
#include <gtest/gtest.h>

// A connection store on the application's own defaults file, emptied before each test; alerts are recorded.
class ConnectionRecordsFixture : public testing::Test
{
protected:
    ConnectionStore store{SecureDefaults::shared()};
    ConnectionRecords records{store};
    QList<AlertRequest> m_alerts;

    // An alert shows once the code that asked has returned and the keyring has answered, so what is pending runs
    // first.
    QList<AlertRequest> alerts()
    {
        EXPECT_TRUE(TestEnvironment::waitForKeyring());
        QCoreApplication::processEvents();
        return m_alerts;
    }

    void SetUp() override
    {
        SecureDefaults::shared().setSecret(SecureDefaults::defaultSecret());
        store.saveConnections({});
        store.setActiveConnection("");
        Alert::setPresenter([this](const AlertRequest &alert) {
            m_alerts << alert;
            return 0;
        });
    }

    void TearDown() override
    {
        // A save's answer reaches these records: it comes before they go.
        EXPECT_TRUE(TestEnvironment::waitForKeyring());
        Alert::setPresenter({});
        Clock::setNowForTesting({});
    }

    // A save stores the record once the keyring has taken its secret.
    QVariantMap stored(const QString &key) const
    {
        EXPECT_TRUE(TestEnvironment::waitForKeyring());
        return store.getConnections().value(key).toMap();
    }

    // Adds a connection and puts the fields that other parts of the program write into it.
    QString addConnection(const QString &type, const QVariantMap &presets = {})
    {
        const QString key = records.addConnection(type);
        QVariantMap connections = store.getConnections();
        QVariantMap record = connections.value(key).toMap();
        record.insert(presets);
        connections.insert(key, record);
        store.saveConnections(connections);
        return key;
    }

    // Read straight from the keychain under the account names other programs and readers rely on, once the
    // program's own calls have been answered.
    static KeychainResult keychainItem(const QString &account)
    {
        EXPECT_TRUE(TestEnvironment::waitForKeyring());
        return Keychain::shared().password("Ferrywing", account);
    }
    static KeychainResult secretOf(const QString &key, const QString &kind)
    {
        return keychainItem(QString("connection-%1-%2").arg(key, kind));
    }

    void expectOneAlert(const QString &title, const QString &message, const char *what)
    {
        const QList<AlertRequest> shown = alerts();
        ASSERT_EQ(shown.size(), 1) << what;
        EXPECT_EQ(shown[0].message, title) << what;
        EXPECT_EQ(shown[0].informativeText, message) << what;
        EXPECT_EQ(shown[0].buttons, QStringList{"OK"}) << what;
    }
};
