#pragma once

#include "platform/network/HttpResponse.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// The OpenStack Swift of ./test.sh with the Cloud Files shim in front of it: the test account "test:tester", a
// public container (published on the shim's CDN), a private one and a public one that takes nothing, and the
// service's own requests to check what the connector left behind.
class SwiftPeer
{
public:
    static inline const QString username = QStringLiteral("test:tester");
    static inline const QString apiKey = QStringLiteral("testing");
    static inline const QString publicContainer = QStringLiteral("uploads");
    static inline const QString privateContainer = QStringLiteral("private");
    // Its quota is 0 bytes. The suites that share the peer reset the other containers' quotas as each test starts.
    static inline const QString fullContainer = QStringLiteral("full");

    static bool isRunning();
    // The shim's authentication addresses of the two regions.
    static QString authURL();
    static QString unitedKingdomAuthURL();
    // Swift's own address of the account's storage.
    static QString storageURL();

    // Makes both containers exist, the public one readable by anyone, neither with a quota.
    static void resetContainers();
    // Makes the full container exist, readable by anyone; the status of Swift's answer.
    static int makeFullContainer();
    // An authenticated request on the account's storage; path begins with "/".
    static HttpResponse request(const QByteArray &method, const QString &path,
                                const QList<QPair<QString, QString>> &headers = {}, const QByteArray &body = {});
    // Whether the container holds that object.
    static bool hasObject(const QString &container, const QString &name);
    // The object as anyone fetches it from a public link; null when it does not answer with 200.
    static QByteArray fetchAnonymously(const QString &link);

private:
    static QString token();
};
