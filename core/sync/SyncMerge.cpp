/*
 * Applies one pulled batch of changes to the local history. run checks each change's action and
 * identifier and hands it to create or remove, and only outcomes marked Counted raise the totals.
 * A create is skipped when the same batch also deletes that identifier or the row already exists;
 * otherwise its payload is decrypted with a SyncCipher built the first time one is needed.
 * m_updates is replaced on each run for hasContradiction, while the cipher stays for the object's
 * life.
 */
#include "core/sync/SyncMerge.h"

#include "core/CoreStrings.h"
#include "core/history/HistoryStore.h"
#include "core/history/QVUpload.h"
#include "core/sync/QVSync.h"
#include "core/sync/SyncContext.h"
#include "core/sync/SyncEntryFields.h"
#include "core/sync/SyncPreview.h"
#include "core/sync/SyncStrings.h"
#include "platform/base/Log.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QRegularExpression>

namespace {

// Identifiers longer than this are refused, whatever their characters.
constexpr int longestIdentifier = 128;

// The text carries no zone: each machine reads it as its own local time.
QDateTime dateFromText(const QString &text)
{
    return QDateTime::fromString(text, SyncStrings::dateFormat);
}

}

SyncMerge::SyncMerge(QVSync &client) : m_client(client)
{
}

SyncMerge::Result SyncMerge::run(const QJsonArray &updates)
{
    m_updates = updates;
    Result result;
    for (const QJsonValue &value : updates) {
        const QJsonObject update = value.toObject();
        const QString action = update.value(SyncStrings::action).toString();
        const QString identifier = update.value(SyncStrings::identifier).toString();
        // Other actions, a missing one included, are skipped without a log and counted nowhere.
        if (action != SyncStrings::create && action != SyncStrings::remove)
            continue;
        // The identifier later names a file under applicationSupport, so only plain names pass.
        if (!isSafeIdentifier(identifier)) {
            FW_LOG_WARNING(QStringLiteral("Ferrywing Sync: a change with the identifier \"%1\" refused: no plain "
                                          "identifier")
                               .arg(identifier));
            continue;
        }
        const Outcome outcome = action == SyncStrings::create ? create(update, identifier) : remove(update, identifier);
        // The counts made so far are returned with the flag; the changes after this one are not
        // looked at.
        if (outcome == Outcome::PassPhraseMissing) {
            result.passPhraseMissing = true;
            return result;
        }
        if (outcome == Outcome::Counted)
            ++(action == SyncStrings::create ? result.added : result.removed);
    }
    return result;
}

bool SyncMerge::isSafeIdentifier(const QString &identifier)
{
    // The first character may not be a dot, which keeps out "." and ".."; e.g. "abc-1.png" passes,
    // while ".abc" and "a/b" do not.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9._-]*$"));
    return identifier.size() <= longestIdentifier && plain.match(identifier).hasMatch();
}

SyncMerge::Outcome SyncMerge::create(const QJsonObject &update, const QString &identifier)
{
    // hasContradiction searches the whole batch, so a delete anywhere in it, before or after,
    // cancels this create.
    if (hasContradiction(identifier, SyncStrings::remove)) {
        FW_LOG_INFO(QStringLiteral("%1 has contradiction, ignoring").arg(identifier));
        return Outcome::Skipped;
    }
    if (doesExistInHistory(identifier)) {
        FW_LOG_INFO(QStringLiteral("%1 does already exist in history").arg(identifier));
        return Outcome::Skipped;
    }
    FW_LOG_INFO(QStringLiteral("%1 does not exist in history").arg(identifier));
    // The pass phrase is read only when the first create needs decrypting, so a batch of deletes
    // and skipped creates never touches the keychain.
    if (!m_cipher) {
        const QString passPhrase = m_client.passPhrase();
        if (passPhrase.isEmpty())
            return Outcome::PassPhraseMissing;
        m_cipher.emplace(passPhrase);
    }
    std::optional<QVariantMap> record = decryptedRecord(update, identifier);
    if (!record)
        return Outcome::Skipped;

    // A date that does not parse in SyncStrings::dateFormat is dropped rather than kept as text; a
    // valid one is stored as a QDateTime.
    if (record->contains(CoreStrings::date)) {
        const QDateTime date = dateFromText(record->value(CoreStrings::date).toString());
        if (date.isValid())
            record->insert(CoreStrings::date, date);
        else
            record->remove(CoreStrings::date);
    }
    record->insert(CoreStrings::hasBeenSynced, true);
    HistoryStore &history = m_client.context().history;
    // The outcome is Counted whether or not the history accepted the record.
    if (!history.newUploadFromDict(*record))
        FW_LOG_ERROR(QStringLiteral("Sync: Fatal error while archiving object: %1").arg(identifier));

    // The thumbnail file is named after the checked identifier, e.g. "abc" gives
    // <applicationSupport>abc-medium.png; a missing imagePayload writes nothing.
    const QString preview = update.value(SyncStrings::imagePayload).toString();
    if (!preview.isEmpty())
        SyncPreview::writePulled(preview,
                                 QStringLiteral("%1%2-medium.png").arg(m_client.context().applicationSupport, identifier));
    return Outcome::Counted;
}

std::optional<QVariantMap> SyncMerge::decryptedRecord(const QJsonObject &update, const QString &identifier)
{
    const std::optional<QString> json = m_cipher->decrypt(update.value(SyncStrings::payload).toString());
    if (!json) {
        FW_LOG_WARNING(
            QStringLiteral("Ferrywing Sync: %1 does not decrypt with this account's passphrase, skipped").arg(identifier));
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json->toUtf8(), &error);
    // A parse failure leaves a null document, so the isObject check below skips the change.
    if (error.error != QJsonParseError::NoError)
        FW_LOG_INFO(QStringLiteral("Ferrywing Sync: error while parsing JSON: %1").arg(error.errorString()));
    if (!document.isObject())
        return std::nullopt;
    QString refused;
    const std::optional<QVariantMap> known = SyncEntryFields::read(document.object(), &refused);
    if (!known) {
        FW_LOG_WARNING(QStringLiteral("Ferrywing Sync: %1 has a field \"%2\" of another kind, skipped").arg(identifier, refused));
        return std::nullopt;
    }
    QVariantMap record = *known;
    // The entry's own identifier names its row and thumbnail; the change's identifier names the entry.
    if (record.value(CoreStrings::identifier).toString() != identifier) {
        FW_LOG_WARNING(QStringLiteral("Ferrywing Sync: %1 carries another identifier, skipped").arg(identifier));
        return std::nullopt;
    }
    return record;
}

// A batch that holds both the create and the delete of an entry comes from a machine that made it and another
// that removed it since: the delete wins, also over the row this machine has.
SyncMerge::Outcome SyncMerge::remove(const QJsonObject &update, const QString &identifier)
{
    if (!doesExistInHistory(identifier)) {
        FW_LOG_INFO(QStringLiteral("%1 does not exist in history").arg(identifier));
        return Outcome::Skipped;
    }
    FW_LOG_INFO(QStringLiteral("%1 does exist in history").arg(identifier));
    HistoryStore &history = m_client.context().history;
    const std::optional<Upload> row = history.uploadById(identifier);
    std::optional<QVariantMap> record = row ? row->record() : std::nullopt;
    if (!record)
        return Outcome::Skipped;
    // The flag is taken from the change itself, not from the stored row, and set on the record
    // that the server delete receives.
    if (update.contains(CoreStrings::hasAlreadyBeenDeleted))
        record->insert(CoreStrings::hasAlreadyBeenDeleted, 1);
    // The row is deleted before the server delete starts, so the entry is gone locally whatever
    // the server answers.
    history.deleteObject(*row);

    if (m_client.context().deleteServices) {
        QVUpload upload(*record, m_client.context().deleteServices());
        upload.setFromSync(true);
        // The server's answer is ignored; the change already counts as removed once the row is
        // gone.
        upload.deleteFromServer([](bool) {});
    }
    return Outcome::Counted;
}

bool SyncMerge::hasContradiction(const QString &identifier, const QString &action) const
{
    // A linear scan for each create, so a batch of n creates makes about n × n comparisons.
    for (const QJsonValue &value : m_updates) {
        const QJsonObject update = value.toObject();
        if (update.value(SyncStrings::identifier).toString() == identifier
            && update.value(SyncStrings::action).toString() == action)
            return true;
    }
    return false;
}

bool SyncMerge::doesExistInHistory(const QString &identifier) const
{
    return m_client.context().history.uploadById(identifier).has_value();
}
