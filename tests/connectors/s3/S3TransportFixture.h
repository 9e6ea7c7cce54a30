#pragma once

#include "platform/network/HttpResponse.h"
#include "tests/support/TestPeers.h"
#include "tests/support/upload/EngineFixture.h"

#include <QString>
#include <QVariantMap>

// The engine fixture with the real S3 transport registered for "s3" and "customs3", against the s3rver started by
// ./test.sh. Amazon host names reach it through the HTTP client's connect-to mapping.
class S3TransportFixture : public EngineFixture
{
public:
    static constexpr const char *s3Key = "s3-key";
    static constexpr const char *amazonHost = "s3.amazonaws.com";
    static constexpr const char *regionalHost = "s3-eu-west-1.amazonaws.com";

    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // The Amazon hosts the tests name, with the bucket's label and without, mapped to the server.
    static QStringList hostMappings();
    static QString port();
    static QString bucket();
    // The server's address as a "customs3_server".
    static QString loopback();

    // An "s3" connection to the bucket (virtual-host addressing on the default host, no HTTPS), and a "customs3"
    // connection to the server itself (path style); extra fields replace the defaults.
    static QVariantMap amazonConnection(const QVariantMap &extra = {});
    static QVariantMap customConnection(const QVariantMap &extra = {});
    // Saves the record as the only, active connection, with the secret in the keychain.
    static void useConnection(const QVariantMap &connection, const QString &secret = correctSecret());
    static QString correctSecret();

    // The object as the server has it, read with the right credentials by path-style request.
    static HttpResponse fetchObject(const QString &key);
    // Puts an object into the bucket the same way, past the engine.
    static HttpResponse storeObject(const QString &key, const QByteArray &contents);
    // The link, fetched as anybody would.
    static HttpResponse fetchLink(const QString &link);
    // The record that went out with "uploadEnd"; empty when none did.
    QVariantMap uploadRecord() const;

private:
    static HttpResponse sendForObject(const QByteArray &method, const QString &key, const QByteArray &body);
};

#define SKIP_WITHOUT_S3RVER() SKIP_WITHOUT_PEER(!S3TransportFixture::port().isEmpty(), "s3rver (FW_TEST_S3_PORT)")
