#pragma once

#include "upload/UploadValues.h"

#include <QVariantMap>

#include <memory>

class UploadEngine;

// The second half of an upload request: fixes the remote name, hashes the item, converts Markdown, zips a
// folder, loads the landing-page template, records the running upload and hands it to the transport of the
// connection's type.
class UploadPreparation
{
public:
    UploadPreparation(std::shared_ptr<UploadEngine> engine, const QVariantMap &connection, bool skipLandingPage,
                      bool skipURLShortener);

    // Blocks (hashing, zipping): never on the main thread.
    void run();

private:
    void readItem();
    void readSettings();
    void nameRemoteFile();
    void markShareArchive();
    void hashItem();
    void convertMarkdown();
    bool itemExists();
    bool zipFolder();
    bool loadLandingTemplate();
    void recordInProgress();
    void dispatch();
    bool stoppedByAbort();

    std::shared_ptr<UploadEngine> m_engine;
    UploadValues m_values;
    bool m_skipLandingPage = false;
    bool m_skipURLShortener = false;
    qint64 m_randomizeFilenames = 0;
    bool m_markdown = false;
};
