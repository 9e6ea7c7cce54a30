#pragma once

#include "tests/support/TestEnvironment.h"
#include "tests/support/TestPeers.h"

#include <QFile>

// The sshd servers that tests/support/peers/30-sshd.sh starts, and what the tests need of them.
struct SshPeer
{
    static QString variable(const char *name) { return TestEnvironment::peer(name); }
    static bool isRunning() { return !variable("FW_TEST_SSH_PORT").isEmpty(); }
    static QString hostText(const char *portVariable = "FW_TEST_SSH_PORT")
    {
        return QStringLiteral("127.0.0.1:") + variable(portVariable);
    }
    static QString user() { return variable("FW_TEST_SSH_USER"); }
    static QString password() { return variable("FW_TEST_SSH_PASSWORD"); }
    static QString home() { return variable("FW_TEST_SSH_HOME"); }

    // A server's host key as a known-hosts line ends: key type and Base64 key.
    static QByteArray hostKeyLineEnd(const char *keyVariable = "FW_TEST_SSH_HOST_KEY")
    {
        QFile file(variable(keyVariable));
        file.open(QIODevice::ReadOnly);
        const QList<QByteArray> words = file.readAll().trimmed().split(' ');
        return words.value(0) + ' ' + words.value(1);
    }
};

#define SKIP_WITHOUT_SSH_PEER() SKIP_WITHOUT_PEER(SshPeer::isRunning(), "the sshd peer (FW_TEST_SSH_PORT)")
