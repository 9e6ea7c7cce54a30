#pragma once

#include "tests/connectors/ssh/transport/SshTransportFixture.h"

#include "capture/phone/DeviceChooser.h"

#include <QImage>
#include <QList>
#include <QStringList>

#include <optional>

// Device captures uploaded through the real engine and SSH transport to the test sshd. The device chooser is
// answered by the test: it keeps each request and gives the answer set.
class PhoneFixture : public SshTransportFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The files that arrived on the server.
    QStringList remoteFiles() const;
    QImage remoteImage(const QString &name) const;
    // Waits until that many files arrived and the engine has removed the local pictures and ended the upload: a
    // capture while it still runs is queued, and nothing here takes the queue.
    bool waitForRemoteFiles(int count);
    // Every file of the private temporary folder whose name starts so.
    static QStringList temporaryFiles(const QString &prefix);
    QStringList alertMessages() const;

    static QImage screen();
    static QByteArray screenPng();

    QList<DeviceChooser::Request> m_chooserRequests;
    std::optional<int> m_chooserAnswer;
};
