// The product cloud for the real program: the strict fake API on loopback with the test CA's certificate, answering
// the statistics of the files it gives the program's history, and an installation that has not started yet, signed
// in to that account, with those uploads in its history. Prints "ready" once the program may start, then each
// statistics request as "request PATH?QUERY" and each breach of the API as "violation ...", until it is ended.
//   cloud_stats_peer SETTINGS_FILE HISTORY_FILE CERTIFICATE KEY

#include "connectors/fwcloud/FWCloudFields.h"
#include "connectors/fwcloud/FWCloudSettings.h"
#include "core/CoreStrings.h"
#include "core/history/HistoryStore.h"
#include "connectors/fwcloud/FWCloudHosts.h"
#include "platform/base/Clock.h"
#include "platform/plist/UserDefaults.h"
#include "tests/connectors/fwcloud/FakeCloudApi.h"
#include "tests/tray-end-to-end/ActiveConnectionSettings.h"
#include "upload/UploadStrings.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace {

const QString email = QStringLiteral("me@example.com");
// The connection key is written into the settings and into every history record, so the program
// treats these uploads as made through that connection.
const QString key = QStringLiteral("cloud-e2e");

// Flushes after each line because stdout to a pipe is fully buffered, and the driver reads "ready"
// and the request lines as they happen.
void print(const QByteArray &line)
{
    std::fputs((line + '\n').constData(), stdout);
    std::fflush(stdout);
}

// Cached counts -1 mean that none were ever fetched: the history is left to start such a row as the program's
// uploads start.
struct Entry
{
    const char *name;
    const char *landingPageFolder;
    int age;
    qint64 cachedRequests;
    qint64 cachedBytes;
};

void writeHistory(const QString &path)
{
    HistoryStore store(path);
    // Ages range from two minutes to about 83 hours. Only holiday.png, notes.txt and draft.md
    // start with cached counts.
    const Entry entries[] = {{"holiday.png", "", 120, 3, 2048},
                             {"new.png", "", 1000, -1, -1},
                             {"report.pdf", "lp-4", 4000, -1, -1},
                             {"notes.txt", "", 200000, 7, 40960},
                             {"draft.md", "", 300000, 5, 5120}};
    for (const Entry &entry : entries) {
        const QString name = QString::fromLatin1(entry.name);
        const QVariantMap record{{UploadStrings::originalFilename, name},
                                 {UploadStrings::identifier, QStringLiteral("e2e-") + name},
                                 {UploadStrings::date, Clock::now().addSecs(-entry.age)},
                                 {UploadStrings::url, QStringLiteral("https://files.example/") + name},
                                 {UploadStrings::directUrl, QStringLiteral("https://files.example/d/") + name},
                                 {UploadStrings::uploadedTo, name},
                                 {CoreStrings::landingPageFolder, QString::fromLatin1(entry.landingPageFolder)},
                                 {UploadStrings::uploadType, FWCloudFields::type},
                                 {UploadStrings::connection, key},
                                 {FWCloudFields::uploadEmail, email}};
        // Each record is saved as soon as it is added, and its cached counts are set afterwards
        // against its "e2e-" identifier.
        store.newUploadFromDict(record);
        store.save();
        // A row with both counts at -1 gets no cache, which leaves it as never fetched.
        if (entry.cachedRequests == -1 && entry.cachedBytes == -1)
            continue;
        store.setRequestsCache(entry.cachedRequests, record.value(UploadStrings::identifier).toString());
        store.setBytesCache(entry.cachedBytes, record.value(UploadStrings::identifier).toString());
    }
}

// Writes the active connection with the fake API's token and points the API host at the loopback
// server. It returns whether the settings file was written, so that main can stop with 1.
bool writeSettings(const QString &path, const QString &apiHost)
{
    const QVariantMap connection{{CoreStrings::name, QStringLiteral("Ferrywing Cloud")},
                                 {CoreStrings::uploadMethod, FWCloudFields::type},
                                 {FWCloudFields::token, FakeCloudApi::token},
                                 {FWCloudFields::email, email},
                                 {QStringLiteral("fwcloud_s3_path"), QStringLiteral("u/7/")},
                                 {QStringLiteral("fwcloud_domain"), QStringLiteral("files.example")}};
    UserDefaults defaults(path);
    ActiveConnectionSettings::write(defaults, key, connection);
    defaults.setObject(FWCloudSettings::fwcloudApiHost.key, apiHost);
    return defaults.synchronize();
}

}

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    // Exits with 2 on wrong usage and with 1 when the fake API or the settings fail. In either
    // case "ready" is never printed.
    if (arguments.size() != 4) {
        std::fputs("usage: cloud_stats_peer SETTINGS_FILE HISTORY_FILE CERTIFICATE KEY\n", stderr);
        return 2;
    }
    FakeCloudApi api(arguments.at(2), arguments.at(3));
    if (!api.isListening()) {
        std::fputs("the fake API did not start\n", stderr);
        return 1;
    }
    // The multi-file reply is keyed by the storage path and the optional landing page folder.
    // Three files get counts, including zero counts for report.pdf, and the two others get a
    // message instead of counts.
    api.setReply(FakeCloudApi::fileStatsMulti, {200, R"({"u/7/holiday.png":{"requests":12,"bytes":1048576},)"
                                                     R"("u/7/lp-4/report.pdf":{"requests":0,"bytes":0},)"
                                                     R"("u/7/notes.txt":{"requests":1523,"bytes":734003200},)"
                                                     R"("u/7/new.png":{"message":"no statistics for this file"},)"
                                                     R"("u/7/draft.md":{"message":"no statistics for this file"}})"});
    api.setReply(FakeCloudApi::fileStats, {200, R"({"requests":12,"bytes":1048576})"});
    // Both files are written before "ready", so the program never starts with a partial history or
    // settings.
    writeHistory(arguments.at(1));
    if (!writeSettings(arguments.at(0), api.host()))
        return 1;
    print("ready");

    // These counters persist across timer ticks, so every request and violation is printed exactly
    // once, in the order the fake API recorded them.
    qsizetype seenRequests = 0;
    qsizetype seenViolations = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const QList<FakeCloudApi::Request> requests = api.requests();
        for (; seenRequests < requests.size(); ++seenRequests)
            print("request " + requests.at(seenRequests).path + '?' + requests.at(seenRequests).query);
        const QStringList violations = api.violations();
        for (; seenViolations < violations.size(); ++seenViolations)
            print("violation " + violations.at(seenViolations).toUtf8());
    });
    // Polls every 100 ms. exec runs until the process is ended from outside.
    poll.start(100);
    return application.exec();
}
