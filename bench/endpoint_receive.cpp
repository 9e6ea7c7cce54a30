// Runs the local endpoint on a free loopback port with a fresh shared key, prints "PORT KEY" and, once one upload
// has been received and handed over, its size and the process's peak memory in KiB, then ends. Used by
// endpoint-upload.sh.
#include "core/ConnectionStore.h"
#include "core/QVLocalEndpoint.h"
#include "core/QVSignature.h"
#include "core/SecureDefaults.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    UserDefaults &defaults = UserDefaults::standard();
    SecureDefaults settings(defaults);
    settings.setSecret(SecureDefaults::defaultSecret());
    ConnectionStore connections(settings);
    const QString key = QVSignature::createSharedKey(defaults);
    QVLocalEndpoint endpoint(
        connections,
        [&](const QString &path, const QString &) {
            rusage usage = {};
            getrusage(RUSAGE_SELF, &usage);
            std::printf("%lld %ld\n", static_cast<long long>(QFileInfo(path).size()), usage.ru_maxrss);
            std::fflush(stdout);
            // The reply may still be on its way.
            QTimer::singleShot(std::chrono::seconds(1), &application, &QCoreApplication::quit);
        },
        QStringLiteral("4.0"), QStringLiteral("0"), 0);
    if (!endpoint.start())
        return 1;
    std::printf("%u %s\n", endpoint.port(), qPrintable(key));
    std::fflush(stdout);
    return application.exec();
}
