/*
 * Turns the connection editor's form into stored connection records, with the connector registry's
 * descriptors saying which record field each form field fills and what other types' pages do to
 * it. A save runs every page's beforeSave hook, writes the form into a copy of the stored record,
 * then hands the type's secret to the keychain and stores the record only when that write reports
 * success. The checks go through the validator: its log line first, then an alert for the first
 * failure. Changes to the list read the store's whole map, edit it and write it back.
 */
#include "settings/connections/ConnectionRecords.h"

#include "core/connections/ConnectionStore.h"
#include "core/CoreStrings.h"
#include "platform/desktop/Alert.h"
#include "platform/base/Log.h"
#include "settings/connections/ConnectionRecordSecrets.h"
#include "settings/connections/ConnectionRecordValidator.h"
#include "settings/connections/ImportedKeyFiles.h"
#include "settings/SettingsStrings.h"
#include "upload/contract/ConnectorRegistry.h"

#include <QPointer>

using Kind = ConnectorForm::Field::Kind;
using OtherTypes = ConnectorForm::Field::OtherTypes;
using Scope = ConnectionRecordValidator::Scope;

namespace {

void writeField(ConnectionRecord &record, const ConnectorForm::Field &field, const ConnectionForm &form, bool cleared)
{
    // When cleared, a text field is written as an empty string, a flag as false and a choice as
    // row -1. Secret, key-file and headline fields never touch the record here.
    switch (field.kind) {
    case Kind::Text:
        record.setString(field.record, cleared ? QString() : form.text(field.name));
        break;
    case Kind::Flag:
        record.setFlag(field.record, !cleared && form.flag(field.name));
        break;
    case Kind::Choice: {
        const int row = cleared ? -1 : form.choice(field.name);
        // A row outside the descriptor's choices, such as -1 from a cleared or unset field, or 3
        // when there are three choices, falls to the removal or the empty string below.
        if (row >= 0 && row < field.choices.size())
            record.setString(field.record, field.choices.at(row).constant);
        else if (field.removedWhenNone)
            record.remove(field.record);
        else
            record.setString(field.record, QString());
        break;
    }
    case Kind::Secret:
    case Kind::KeyFiles:
    case Kind::Headline:
        break;
    }
}

// The other types' pages first, so that the type's own page has the last word on the fields they share.
void writeFields(ConnectionRecord &record, const ConnectionForm &form)
{
    const QString type = record.type();
    for (const ConnectorDescriptor &descriptor : ConnectorRegistry::shared().descriptors()) {
        // The record's own type is skipped here because its fields are written last, in the loop
        // below.
        if (descriptor.type == type)
            continue;
        for (const ConnectorForm::Field &field : descriptor.form.fields) {
            // Skipped leaves the record's value as it is, Cleared empties it, and any other
            // setting copies the form's value just as for the own type.
            if (field.otherTypes != OtherTypes::Skipped)
                writeField(record, field, form, field.otherTypes == OtherTypes::Cleared);
        }
    }
    // Never cleared, and written after all other pages, so a record field shared with another type
    // ends up with this page's value.
    for (const ConnectorForm::Field &field : ConnectorRegistry::shared().descriptor(type).form.fields)
        writeField(record, field, form, false);
}

// The keychain item the type's page writes, then written; at once for a type without one (the sign-in pages keep
// their own).
void writeSecret(const ConnectionRecord &record, const ConnectionForm &form, ConnectionRecordSecrets::Written written)
{
    const ConnectorDescriptor descriptor = ConnectorRegistry::shared().descriptor(record.type());
    for (const ConnectorForm::Field &field : descriptor.form.fields) {
        // Only the first Secret field is used; the callback moves into the keychain write, which
        // is then the only one to call it.
        if (field.kind == Kind::Secret) {
            ConnectionRecordSecrets::write(record.key(), descriptor.secretKind, form.text(field.name),
                                           std::move(written));
            return;
        }
    }
    // Called before writeSecret returns, so for a type without a secret the record is stored while
    // save is still running.
    written(true);
}

bool passes(const ConnectionRecord &record, const ConnectionForm &form, Scope scope)
{
    const QString logLine = ConnectionRecordValidator::logLine(record.type(), scope);
    // Logged before the check runs, so the line appears whether or not the check fails.
    if (!logLine.isEmpty())
        FW_LOG_INFO(logLine);
    const auto failure = ConnectionRecordValidator::check(record, form, scope);
    if (failure)
        Alert::show({failure->title, failure->message});
    return !failure;
}

// The connection that becomes active when the active one is deleted; none when it was the only one.
QString oldestOtherConnection(const ConnectionStore &store, const QString &key)
{
    // The store's sorted order decides which one is "oldest": the first entry whose key differs
    // from the deleted one is taken.
    for (const QVariant &entry : store.getConnectionsDictionaryCorrectlySorted()) {
        const QString other = entry.toMap().value(CoreStrings::key).toString();
        if (other != key)
            return other;
    }
    return {};
}

}

ConnectionRecords::ConnectionRecords(ConnectionStore &store) : m_store(store)
{
}

ConnectionRecord ConnectionRecords::connection(const QString &key) const
{
    // Both an empty key and a key the store lacks give the null record that callers test with
    // isNull.
    if (key.isEmpty())
        return {};
    QVariantMap fields = m_store.getConnectionWithKey(key);
    if (fields.isEmpty())
        return {};
    // The stored map does not carry its own key; it is added so that record.key() answers.
    fields.insert(CoreStrings::key, key);
    return ConnectionRecord(fields);
}

QString ConnectionRecords::addConnection(const QString &uploadMethod)
{
    const ConnectionRecord record = ConnectionRecord::create(uploadMethod);
    QVariantMap connections = m_store.getConnections();
    // The store is checked before the new record goes in, so only a connection added to an empty
    // list becomes active.
    if (connections.isEmpty())
        m_store.setActiveConnection(record.key());
    connections.insert(record.key(), record.fields());
    m_store.saveConnections(connections);
    return record.key();
}

bool ConnectionRecords::validatePreferences(const QString &key, const ConnectionForm &form)
{
    ConnectionRecord record = connection(key);
    if (record.isNull() || !passes(record, form, Scope::Validation))
        return false;
    const QString name = ConnectionRecordValidator::automaticName(record.type(), form);
    // Only the name changes and is stored; the form's other values are written by save, not here.
    if (record.name() == SettingsStrings::newConnectionName && !name.isEmpty()) {
        record.setName(distinctName(name, key));
        saveConnection(record);
    }
    return true;
}

bool ConnectionRecords::saveBtn(const QString &key, ConnectionForm &form, Saved saved, QObject *context)
{
    const ConnectionRecord record = connection(key);
    // A type without Save-button checks gives false at once: nothing is checked and nothing is
    // saved.
    if (record.isNull() || !ConnectionRecordValidator::hasChecks(record.type(), Scope::SaveButton))
        return false;
    if (!passes(record, form, Scope::SaveButton))
        return false;
    save(key, form, std::move(saved), context);
    return true;
}

void ConnectionRecords::save(const QString &key, ConnectionForm &form, Saved saved, QObject *context)
{
    ConnectionRecord record = connection(key);
    if (record.isNull())
        return;
    // Every descriptor's hook runs, not only the record's type, and each may rewrite the form
    // before its values are read.
    for (const ConnectorDescriptor &descriptor : ConnectorRegistry::shared().descriptors()) {
        if (descriptor.form.beforeSave)
            descriptor.form.beforeSave(form);
    }
    writeFields(record, form);
    // A keychain failure is shown by the secrets; the editor keeps what was typed for another try. The record is
    // stored once its secret is, even when the editor has gone meanwhile: only the editor's answer dies with it.
    writeSecret(record, form,
                [&store = m_store, record, saved = std::move(saved), editor = QPointer(context),
                 guarded = context != nullptr](bool written) {
                    if (written)
                        store.saveConnection(record.key(), record.fields());
                    if (saved && (!guarded || editor))
                        saved(written);
                });
}

void ConnectionRecords::saveConnection(const ConnectionRecord &record)
{
    if (record.isNull())
        return;
    m_store.saveConnection(record.key(), record.fields());
}

QString ConnectionRecords::distinctName(const QString &name, const QString &key) const
{
    return m_store.distinctName(name, key);
}

bool ConnectionRecords::deleteConnection(const QString &key)
{
    QVariantMap connections = m_store.getConnections();
    if (key.isEmpty() || !connections.contains(key))
        return false;
    // Chosen before the map changes, while the deleted connection is still in the store's list.
    const QString promoted = m_store.activeConnectionKey() == key ? oldestOtherConnection(m_store, key) : QString();
    connections.remove(key);
    // The keychain items and key files go before the shrunken map is saved.
    ConnectionRecordSecrets::removeAll(key);
    ImportedKeyFiles::remove(key);
    m_store.saveConnections(connections);
    if (!promoted.isEmpty())
        m_store.setActiveConnection(promoted);
    // True only when another connection was made active: deleting an inactive one, or the only
    // one, gives false.
    return !promoted.isEmpty();
}
