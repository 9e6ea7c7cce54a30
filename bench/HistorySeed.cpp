/*
 * Builds each upload as a dictionary keyed by UploadStrings and hands it to the store, writes the
 * same solid-colour picture as that upload's thumbnail file, and saves the store once after all
 * uploads are added.
 */
#include "bench/HistorySeed.h"

#include "core/history/HistoryStore.h"
#include "platform/files/FileLocations.h"
#include "upload/UploadStrings.h"

#include <QColor>
#include <QImage>
#include <QStringList>
#include <QUuid>

void HistorySeed::fill(HistoryStore &store, int uploads)
{
    // Names cycle through the five patterns with i filled in, so every name stays distinct: upload
    // 7 is "report-7.pdf".
    static const QStringList names = {"Screenshot %1.png", "report-%1.pdf", "holiday %1.jpg", "notes %1.txt",
                                      "recording %1.mp4"};
    QImage thumbnail(64, 40, QImage::Format_RGB32);
    thumbnail.fill(QColor(70, 150, 220));
    // Days old, so that the rows' date texts stay as they are while a benchmark watches them.
    const QDateTime newest = QDateTime::currentDateTime().addDays(-3);
    // Each upload is a minute older than the one before it: upload 10 is dated ten minutes before
    // the newest.
    for (int i = 0; i < uploads; ++i) {
        const QString identifier = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QString name = names.at(i % names.size()).arg(i);
        store.newUploadFromDict({{UploadStrings::originalFilename, name},
                                 {UploadStrings::identifier, identifier},
                                 {UploadStrings::date, newest.addSecs(-60 * i)},
                                 {UploadStrings::url, "https://files.example/" + name},
                                 {UploadStrings::uploadedTo, "/srv/files/" + name},
                                 {UploadStrings::uploadType, "scp"}});
        // The thumbnail file's name comes from the upload's fresh identifier, so no two uploads
        // share a thumbnail file.
        thumbnail.save(UploadStrings::thumbnailFormat.arg(FileLocations::applicationSupportDirectory(), identifier));
    }
    store.save();
}
