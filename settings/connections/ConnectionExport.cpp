/*
 * Converts connection records to and from the flat dictionaries held in export files, guided by
 * each connector's export format in ConnectorRegistry. dictionary() maps record fields to file
 * names and adds key texts or a typed key path and the secret. It then adds type, key, name and
 * version, so these win over any mapped field of the same name. imported() reverses this,
 * replacing a malformed key with a new UUID and splitting secrets and key texts off the record.
 * fieldTypeError and keyPathError check a decoded dictionary before imported() relies on its
 * types.
 */
#include "settings/connections/ConnectionExport.h"

#include "core/connections/ConnectionFields.h"
#include "core/connections/ConnectionStore.h"
#include "core/CoreStrings.h"
#include "platform/files/FileLocations.h"
#include "platform/files/RegularFile.h"
#include "settings/SettingsStrings.h"
#include "upload/contract/ConnectorRegistry.h"

#include <QList>
#include <QRegularExpression>

#include <algorithm>

namespace Field = ConnectionFields::Field;

namespace {

namespace Name {
const QString name = QStringLiteral("name");
const QString version = QStringLiteral("version");
const QString type = QStringLiteral("type");
const QString key = QStringLiteral("key");
const QString publicKey = QStringLiteral("publicKey");
const QString privateKey = QStringLiteral("privateKey");
const QString keyPath = QStringLiteral("keyPath");
// Used as the name when the dictionary has no "name" entry at all. An empty name text is kept as
// it is.
const QString importedName = QStringLiteral("Imported connection");
}

using Export = ConnectorExport::Field::Export;

QList<ConnectorDescriptor> descriptors()
{
    return ConnectorRegistry::shared().descriptors();
}

ConnectorDescriptor descriptorOf(const QString &type)
{
    return ConnectorRegistry::shared().descriptor(type);
}

// NoWhenAbsent writes false for a record field that is missing, so the file always has the entry.
// WhenPresent writes only fields that exist, and any other Export value writes nothing.
void exportFields(const QVariantMap &fields, QVariantMap &dictionary, const ConnectorExport &format)
{
    for (const ConnectorExport::Field &field : format.fields) {
        if (field.exported == Export::NoWhenAbsent)
            dictionary.insert(field.file, fields.value(field.record, false));
        else if (field.exported == Export::WhenPresent && fields.contains(field.record))
            dictionary.insert(field.file, fields.value(field.record));
    }
}

// Copies every file name the format lists that is present, whatever its type. fieldTypeError is
// what checks those types beforehand.
void importFields(const QVariantMap &dictionary, QVariantMap &fields, const ConnectorExport &format)
{
    for (const ConnectorExport::Field &field : format.fields) {
        if (dictionary.contains(field.file))
            fields.insert(field.record, dictionary.value(field.file));
    }
}

// The whole text of a key file; nullopt for anything but a readable regular file.
std::optional<QString> keyText(const QString &path)
{
    QString error;
    // An empty path never reaches RegularFile::read, and a failed read leaves error unused here,
    // so the key is simply left out.
    const std::optional<QByteArray> bytes = path.isEmpty() ? std::nullopt : RegularFile::read(path, &error);
    return bytes ? std::optional(QString::fromUtf8(*bytes)) : std::nullopt;
}

// The private key alone signs in, so it goes without a public key too.
void addKeyTexts(const ConnectionRecord &record, QVariantMap &dictionary)
{
    const std::optional<QString> privateText = keyText(record.keyFile(Field::privateKeyBookmark));
    if (!privateText)
        return;
    dictionary.insert(Name::privateKey, *privateText);
    if (const std::optional<QString> text = keyText(record.keyFile(Field::publicKeyBookmark)))
        dictionary.insert(Name::publicKey, *text);
}

// A typed key goes as its path only: the imported connection looks for the key there, and names it when it is
// missing.
void addTypedKeyPath(const ConnectionRecord &record, const ConnectorExport &format, QVariantMap &dictionary)
{
    // A format without a typed key path field exports none. A path of only spaces counts as empty.
    const QString typed = format.typedKeyPath.isEmpty() ? QString() : record.string(format.typedKeyPath);
    if (!typed.trimmed().isEmpty())
        dictionary.insert(Name::keyPath, typed);
}

// The key texts an import stores as files of its own; a public key alone does not sign in.
void takeKeyTexts(const QVariantMap &dictionary, ConnectionExport::Imported &imported)
{
    // A public key text without a private one is dropped, leaving publicKey empty.
    imported.privateKey = dictionary.value(Name::privateKey).toString();
    if (!imported.privateKey.isEmpty())
        imported.publicKey = dictionary.value(Name::publicKey).toString();
}

void addSecret(QMap<QString, QString> &secrets, const QString &kind, const QString &secret)
{
    // An empty secret is never stored, so the map only holds kinds that have a value.
    if (!secret.isEmpty())
        secrets.insert(kind, secret);
}

// Keys are UUIDs on every platform. A key names the export file and keychain items, so a file must not choose
// any other text, such as a path.
bool isWellFormedKey(const QString &key)
{
    // Anchored to the very end: "$" would also take a key followed by a line break.
    static const QRegularExpression uuid(QRegularExpression::anchoredPattern(QStringLiteral(
                                             "[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}")),
                                         QRegularExpression::CaseInsensitiveOption);
    // A key such as 0a1b2c3d-0000-4e5f-8a9b-0c1d2e3f4a5b matches in either case. Any other text, a
    // path like "../x" for example, does not.
    return uuid.match(key).hasMatch();
}

// A file field is a flag where the page that shows its record field has a checkbox for it.
bool isFlag(const ConnectorDescriptor &descriptor, const ConnectorExport::Field &field)
{
    // The match is by record field name, against the form fields of the same descriptor only.
    const QList<ConnectorForm::Field> &shown = descriptor.form.fields;
    return std::any_of(shown.begin(), shown.end(), [&](const ConnectorForm::Field &control) {
        return control.kind == ConnectorForm::Field::Kind::Flag && control.record == field.record;
    });
}

// The file's flags; every other field the import reads, "version" aside, is text.
QStringList flagNames()
{
    // Collects the file names across all descriptors, so a name that is a flag in one type counts
    // as a flag everywhere.
    QStringList names;
    for (const ConnectorDescriptor &descriptor : descriptors()) {
        for (const ConnectorExport::Field &field : descriptor.exportFile.fields) {
            if (isFlag(descriptor, field))
                names << field.file;
        }
    }
    return names;
}

QStringList textNames()
{
    // The fixed names come first, then every field name not already a flag and each format's
    // secret name. Because flagNames spans all types, a name that is a flag in any type is never
    // checked as text.
    QStringList names{Name::name, Name::type, Name::key, Name::publicKey, Name::privateKey, Name::keyPath};
    const QStringList flags = flagNames();
    for (const ConnectorDescriptor &descriptor : descriptors()) {
        for (const ConnectorExport::Field &field : descriptor.exportFile.fields) {
            if (!flags.contains(field.file))
                names << field.file;
        }
        if (!descriptor.exportFile.secret.isEmpty())
            names << descriptor.exportFile.secret;
    }
    return names;
}

QString describe(const QVariant &value)
{
    // Every type not listed, double included, is described as a number.
    switch (value.typeId()) {
    case QMetaType::QVariantMap:
        return QStringLiteral("a dictionary");
    case QMetaType::QVariantList:
        return QStringLiteral("an array");
    case QMetaType::QByteArray:
        return QStringLiteral("data");
    case QMetaType::Bool:
        return QStringLiteral("a flag");
    case QMetaType::QString:
        return QStringLiteral("text");
    case QMetaType::QDateTime:
        return QStringLiteral("a date");
    default:
        return QStringLiteral("a number");
    }
}

bool isWholeNumber(const QVariant &value)
{
    const int type = value.typeId();
    // A double such as 3.0 is not a whole number here, so a version decoded as a double is
    // refused.
    return type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt
        || type == QMetaType::ULongLong;
}

QString fileType(const ConnectorDescriptor &descriptor)
{
    // A format with no file type of its own writes the record type itself.
    return descriptor.exportFile.fileType.isEmpty() ? descriptor.type : descriptor.exportFile.fileType;
}

QString recordType(const QString &fileType)
{
    // The reverse of fileType(): the first descriptor whose non-empty file type matches gives its
    // record type. A text that no descriptor names, an empty one included, is returned as it
    // stands.
    for (const ConnectorDescriptor &descriptor : descriptors()) {
        if (descriptor.exportFile.fileType == fileType && !fileType.isEmpty())
            return descriptor.type;
    }
    return fileType;
}

// The secret an import of any type stores: the first given of those the types name, in the registry's order.
void addAnyTypeSecret(const QVariantMap &dictionary, QMap<QString, QString> &secrets)
{
    // Descriptors are tried in registry order, and the first non-empty secret among the any-type
    // formats ends the search.
    for (const ConnectorDescriptor &descriptor : descriptors()) {
        if (!descriptor.exportFile.secretForAnyType)
            continue;
        const QString secret = dictionary.value(descriptor.exportFile.secret).toString();
        if (!secret.isEmpty()) {
            addSecret(secrets, descriptor.secretKind, secret);
            return;
        }
    }
}

}

std::optional<ConnectionExport::Refusal> ConnectionExport::refusal(const QString &type)
{
    // An empty refusal title means the type may be exported, and the refusal message is then
    // ignored.
    const ConnectorExport format = descriptorOf(type).exportFile;
    if (format.refusalTitle.isEmpty())
        return std::nullopt;
    return Refusal{format.refusalTitle, format.refusalMessage};
}

QVariantMap ConnectionExport::dictionary(const ConnectionRecord &record, const QString &secret)
{
    const ConnectorDescriptor descriptor = descriptorOf(record.type());
    const ConnectorExport &format = descriptor.exportFile;
    // Types this version does not know carry their name only.
    if (format.fields.isEmpty())
        return {{Name::name, record.name()}, {Name::version, version}};
    const QVariantMap &fields = record.fields();
    QVariantMap dictionary;
    exportFields(fields, dictionary, format);
    if (format.keyFiles)
        addKeyTexts(record, dictionary);
    addTypedKeyPath(record, format, dictionary);
    dictionary.insert(Name::type, fileType(descriptor));
    // The key is written only when the record's fields hold one, so a record without a key exports
    // no key and gets a new UUID on import.
    if (fields.contains(CoreStrings::key))
        dictionary.insert(Name::key, record.key());
    // The secret is left out when the format names no secret field or when the secret read is
    // empty.
    if (!format.secret.isEmpty() && !secret.isEmpty())
        dictionary.insert(format.secret, secret);
    dictionary.insert(Name::name, record.name());
    dictionary.insert(Name::version, version);
    return dictionary;
}

QString ConnectionExport::keyNote(const QVariantMap &dictionary)
{
    // A private key text wins over a key path. When the file has neither, there is no note.
    if (dictionary.contains(Name::privateKey))
        return SettingsStrings::Exchange::privateKeyInFile;
    if (dictionary.contains(Name::keyPath))
        return SettingsStrings::Exchange::keyPathInFile.arg(dictionary.value(Name::keyPath).toString());
    return {};
}

ConnectionExport::Imported ConnectionExport::imported(const QVariantMap &dictionary, const QDateTime &now)
{
    // An unknown or missing type comes back as the file's text, or as empty, and an empty type
    // sets no upload method.
    const QString type = recordType(dictionary.value(Name::type).toString());
    const QString key = dictionary.value(Name::key).toString();
    // The name and creation time are set before importFields, so a format field named like them
    // replaces them. The key is replaced with a fresh UUID unless it is well formed.
    QVariantMap fields{{CoreStrings::name, dictionary.value(Name::name, Name::importedName)},
                       {CoreStrings::created, now},
                       {CoreStrings::key, isWellFormedKey(key) ? key : ConnectionStore::UUIDString()}};
    if (!type.isEmpty())
        fields.insert(CoreStrings::uploadMethod, type);
    Imported imported;
    const ConnectorDescriptor descriptor = descriptorOf(type);
    const ConnectorExport &format = descriptor.exportFile;
    importFields(dictionary, fields, format);
    if (!format.typedKeyPath.isEmpty() && dictionary.contains(Name::keyPath))
        fields.insert(format.typedKeyPath, dictionary.value(Name::keyPath));
    // The type's own secret is added first. addAnyTypeSecret may then insert under the same kind,
    // which replaces the first entry.
    if (!format.secretForAnyType && !format.secret.isEmpty())
        addSecret(imported.secrets, descriptor.secretKind, dictionary.value(format.secret).toString());
    addAnyTypeSecret(dictionary, imported.secrets);
    if (format.keyFiles)
        takeKeyTexts(dictionary, imported);
    // The record is built last, after all format fields and the typed key path have been gathered.
    imported.record = ConnectionRecord(fields);
    return imported;
}

std::optional<QString> ConnectionExport::fieldTypeError(const QVariantMap &dictionary)
{
    const auto wrong = [&](const QString &field, const QString &expected) {
        return QStringLiteral("The field \"%1\" holds %2 where %3 belongs.")
            .arg(field, describe(dictionary.value(field)), expected);
    };
    // Checks run in a fixed order: version first, then flags, then texts, and only the first wrong
    // field is reported.
    if (dictionary.contains(Name::version) && !isWholeNumber(dictionary.value(Name::version)))
        return wrong(Name::version, QStringLiteral("a whole number"));
    for (const QString &field : flagNames()) {
        // A flag name present with any type but bool is refused, even for a type whose file does
        // not use it.
        if (dictionary.contains(field) && dictionary.value(field).typeId() != QMetaType::Bool)
            return wrong(field, QStringLiteral("a flag"));
    }
    for (const QString &field : textNames()) {
        if (dictionary.contains(field) && dictionary.value(field).typeId() != QMetaType::QString)
            return wrong(field, QStringLiteral("text"));
    }
    return std::nullopt;
}

std::optional<QString> ConnectionExport::keyPathError(const QVariantMap &dictionary)
{
    // The path is trimmed and expanded with the home folder before RegularFile::otherKind looks at
    // it. An empty path, or an empty kind from otherKind, gives no error.
    const QString path = dictionary.value(Name::keyPath).toString().trimmed();
    const QString kind = path.isEmpty() ? QString() : RegularFile::otherKind(FileLocations::withHome(path));
    if (kind.isEmpty())
        return std::nullopt;
    // The message quotes the trimmed path as written, not the expanded one.
    return QStringLiteral("The field \"%1\" names %2, which is %3, not a regular file.").arg(Name::keyPath, path, kind);
}
