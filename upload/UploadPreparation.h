#pragma once

#include "upload/UploadValues.h"

#include <QVariantMap>

#include <memory>

class QVSSHUpload;

// The second half of an upload request: fixes the remote name, hashes the item, converts Markdown, zips a
// folder, records the running upload and hands it to the transport of the connection's type.
class UploadPreparation
{
public:
    UploadPreparation(std::shared_ptr<QVSSHUpload> engine, const QVariantMap &connection, bool skipURLShortener);

    // Blocks (hashing, zipping): never on the main thread.
    void run();

private:
    void readItem();
    void readSettings();
    void markShareArchive();
    void hashItem();
    void convertMarkdown();
    bool itemExists();
    bool zipFolder();
    void recordInProgress();
    void dispatch();
    bool stoppedByAbort();

    std::shared_ptr<QVSSHUpload> m_engine;
    UploadValues m_values;
    bool m_skipURLShortener = false;
    bool m_markdown = false;
};
