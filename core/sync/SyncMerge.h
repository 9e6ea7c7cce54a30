#pragma once

#include "core/sync/SyncCipher.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <optional>

class QVSync;

// Merges one batch of pulled changes into the history: creates become rows (with their preview image), deletes
// remove rows and are echoed through the history item. A change with its opposite in the same batch is ignored.
// Bad entries (no ciphertext under the pass phrase, no JSON object, an identifier that is no plain file name, a
// preview too large) are skipped with a log line; the rest of the batch goes on. Main thread.
class SyncMerge
{
public:
    struct Result
    {
        int added = 0;
        int removed = 0;
        bool passPhraseMissing = false;  // the merge stopped at the first create that needed it
    };

    explicit SyncMerge(QVSync &client);
    Result run(const QJsonArray &updates);

    // A pulled identifier names files in the application-support folder: only a plain, visible file name is taken.
    static bool isSafeIdentifier(const QString &identifier);

private:
    enum class Outcome { Skipped, Counted, PassPhraseMissing };

    Outcome create(const QJsonObject &update, const QString &identifier);
    Outcome remove(const QJsonObject &update, const QString &identifier);
    bool hasContradiction(const QString &identifier, const QString &action) const;
    bool doesExistInHistory(const QString &identifier) const;
    std::optional<QVariantMap> decryptedRecord(const QJsonObject &update, const QString &identifier);

    QVSync &m_client;
    QJsonArray m_updates;
    std::optional<SyncCipher> m_cipher;
};
