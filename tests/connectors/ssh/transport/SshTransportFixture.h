#pragma once

#include "tests/support/upload/EngineFixture.h"
#include "tests/connectors/ssh/SshPeer.h"

#include <QString>
#include <QVariantMap>

// The engine fixture with the real SSH transport registered for "scp", an "scp" connection to the test sshd
// (password in the keychain) and a fresh remote folder of its own per test.
class SshTransportFixture : public EngineFixture
{
public:
    static constexpr const char *sshKey = "ssh-key";
    static constexpr const char *baseUrl = "https://files.example.net/up/";

    static void SetUpTestSuite();
    void SetUp() override;

    QVariantMap sshConnection() const;
    // A complete "scp" record whose server never answers (nothing listens on its port).
    static QVariantMap unreachableConnection();
    // Saves the record as the only, active connection.
    static void useConnection(const QVariantMap &connection);
    static void setPassword(const QString &password);
    // A remote folder inside the test user's home, created by that user.
    static QString makeRemoteFolder(const QString &name);
    // The known-hosts file of the application, with a line for the test server holding another key.
    static void recordOtherHostKey();

    static QByteArray contentsOf(const QString &path);

    QString m_remoteFolder;
};
