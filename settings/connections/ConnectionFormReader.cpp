/*
 * Fills the connection editor's form from a record by walking the form fields of every registered
 * connector, so each type's page reads the same record. setSecret then puts a keychain secret into
 * the secret fields of the connectors whose secret kind matches. Text, flag and choice fields are
 * read from the record. Secret, key-file and headline fields stay as a fresh form has them.
 */
#include "settings/connections/ConnectionFormReader.h"

#include "upload/contract/ConnectorRegistry.h"

using Kind = ConnectorForm::Field::Kind;

namespace {

// Finds the choice row whose stored constant equals the record's value. When no row matches, such
// as for an empty value or one that no choice lists, the row currently shown is kept, -1 included.
int row(const ConnectorForm::Field &field, const QString &constant, int current)
{
    for (qsizetype row = 0; row < field.choices.size(); ++row) {
        if (field.choices[row].constant == constant)
            return static_cast<int>(row);
    }
    return current;
}

void readField(const ConnectorForm::Field &field, const ConnectionRecord &record, const ConnectionForm &current,
               ConnectionForm &form)
{
    switch (field.kind) {
    case Kind::Text:
        form.setText(field.name, record.string(field.record));
        break;
    case Kind::Flag:
        form.setFlag(field.name, record.flag(field.record));
        break;
    case Kind::Choice:
        form.setChoice(field.name, row(field, record.string(field.record), current.choice(field.name)));
        break;
    case Kind::Secret:
    case Kind::KeyFiles:
    case Kind::Headline:
        break;
    }
}

}

// Every type's page shows the record, so that a type tab shows what the record holds for the other type.
ConnectionForm ConnectionFormReader::read(const ConnectionRecord &record, const ConnectionForm &current)
{
    ConnectionForm form;
    for (const ConnectorDescriptor &descriptor : ConnectorRegistry::shared().descriptors()) {
        for (const ConnectorForm::Field &field : descriptor.form.fields)
            readField(field, record, current, form);
    }
    return form;
}

void ConnectionFormReader::setSecret(ConnectionForm &form, const QString &kind, const QString &secret)
{
    for (const ConnectorDescriptor &descriptor : ConnectorRegistry::shared().descriptors()) {
        if (descriptor.secretKind != kind)
            continue;
        for (const ConnectorForm::Field &field : descriptor.form.fields) {
            if (field.kind == Kind::Secret)
                form.setText(field.name, secret);
        }
    }
}
