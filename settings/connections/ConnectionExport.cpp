#include "settings/connections/ConnectionExport.h"

#include "core/connections/ConnectionFields.h"
#include "core/connections/ConnectionKeychain.h"
#include "core/connections/ConnectionStore.h"
#include "core/CoreStrings.h"
#include "upload/ConnectorRegistry.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRegularExpression>

namespace Type = ConnectionFields::Type;
namespace Field = ConnectionFields::Field;

namespace {

namespace Name {
const QString name = QStringLiteral("name");
const QString version = QStringLiteral("version");
const QString type = QStringLiteral("type");
const QString key = QStringLiteral("key");
const QString publicKey = QStringLiteral("publicKey");
const QString privateKey = QStringLiteral("privateKey");
const QString rackspace = QStringLiteral("cf");
const QString azureSasToken = QStringLiteral("azure_sasToken");
const QString importedName = QStringLiteral("Imported connection");
const QString useSsl = QStringLiteral("useSSL");
}

// A field as the file names it and as the record does.
struct Mapping
{
    QString file;
    QString record;
};
using Mappings = QList<Mapping>;

const Mappings &scpFields()
{
    static const Mappings fields = {{Field::hostname, Field::hostname},
                                    {Field::username, Field::username},
                                    {Field::savePath, Field::savePath},
                                    {Field::url, Field::url}};
    return fields;
}

const Mappings &s3Fields()
{
    static const Mappings fields = {{QStringLiteral("bucket"), Field::s3Bucket},
                                    {QStringLiteral("accessKey"), Field::s3AccessKey},
                                    {QStringLiteral("region"), Field::s3Region},
                                    {Name::useSsl, Field::s3Ssl},
                                    {QStringLiteral("customDomain"), Field::s3Alias}};
    return fields;
}

// Amazon S3 alone exports these, as NO when the record has none.
const Mappings &s3Flags()
{
    static const Mappings fields = {{QStringLiteral("reducedRedundancy"), Field::s3ReducedRedundancy},
                                    {Field::s3PathStyle, Field::s3PathStyle}};
    return fields;
}

const Mappings &customS3Server()
{
    static const Mappings fields = {{Field::customS3Server, Field::customS3Server}};
    return fields;
}

const Mappings &azureFields()
{
    static const Mappings fields = {{Field::azureStorageAccount, Field::azureStorageAccount},
                                    {Field::azureContainer, Field::azureContainer}};
    return fields;
}

const Mappings &b2Fields()
{
    static const Mappings fields = {{Field::b2AccountId, Field::b2AccountId},
                                    {Field::b2BucketId, Field::b2BucketId},
                                    {Field::b2BucketName, Field::b2BucketName},
                                    {QStringLiteral("customDomain"), Field::b2Alias}};
    return fields;
}

const Mappings &rackspaceFields()
{
    static const Mappings fields = {{QStringLiteral("container"), Field::rackspaceContainer},
                                    {QStringLiteral("username"), Field::rackspaceUsername},
                                    {QStringLiteral("region"), Field::rackspaceRegion},
                                    {Name::useSsl, Field::rackspaceSsl},
                                    {QStringLiteral("customDomain"), Field::rackspaceAlias}};
    return fields;
}

// The file's name of each keychain secret, in the order an import looks for the first one given.
const Mappings &secretNames()
{
    static const Mappings names = {{QStringLiteral("password"), SecretKind::scp},
                                   {QStringLiteral("secretKey"), SecretKind::s3},
                                   {QStringLiteral("apiKey"), SecretKind::rackspace},
                                   {QStringLiteral("b2_appId"), SecretKind::b2}};
    return names;
}

QString secretName(const QString &kind)
{
    if (kind == SecretKind::azure)
        return Name::azureSasToken;
    for (const Mapping &name : secretNames()) {
        if (name.record == kind)
            return name.file;
    }
    return {};
}

void copyFields(const QVariantMap &from, QVariantMap &to, const Mappings &mappings, bool toFile)
{
    for (const Mapping &mapping : mappings) {
        const QString &source = toFile ? mapping.record : mapping.file;
        const QString &target = toFile ? mapping.file : mapping.record;
        if (from.contains(source))
            to.insert(target, from.value(source));
    }
}

// The whole text of a key file; nullopt for anything but a readable regular file.
std::optional<QString> keyText(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return std::nullopt;
    QFile file(info.canonicalFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

void addKeyTexts(const ConnectionRecord &record, QVariantMap &dictionary)
{
    const QString publicPath = record.keyFile(Field::publicKeyBookmark);
    const QString privatePath = record.keyFile(Field::privateKeyBookmark);
    if (!QFileInfo(publicPath).isFile() || !QFileInfo(privatePath).isFile())
        return;
    if (const std::optional<QString> text = keyText(publicPath))
        dictionary.insert(Name::publicKey, *text);
    if (const std::optional<QString> text = keyText(privatePath))
        dictionary.insert(Name::privateKey, *text);
}

void addSecret(QMap<QString, QString> &secrets, const QString &kind, const QString &secret)
{
    if (!secret.isEmpty())
        secrets.insert(kind, secret);
}

// Keys are UUIDs on every platform. A key names the export file and keychain items, so a file must not choose
// any other text, such as a path.
bool isWellFormedKey(const QString &key)
{
    static const QRegularExpression uuid(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"),
        QRegularExpression::CaseInsensitiveOption);
    return uuid.match(key).hasMatch();
}

// The file's flags; every other field the import reads, "version" aside, is text.
QStringList flagNames()
{
    QStringList names{Name::useSsl};
    for (const Mapping &flag : s3Flags())
        names << flag.file;
    return names;
}

QStringList textNames()
{
    QStringList names{Name::name, Name::type, Name::key, Name::publicKey, Name::privateKey, Name::azureSasToken};
    const QStringList flags = flagNames();
    for (const Mappings *mappings : {&scpFields(), &s3Fields(), &customS3Server(), &azureFields(), &b2Fields(),
                                     &rackspaceFields(), &secretNames()}) {
        for (const Mapping &mapping : *mappings) {
            if (!flags.contains(mapping.file))
                names << mapping.file;
        }
    }
    return names;
}

QString describe(const QVariant &value)
{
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
    return type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt
        || type == QMetaType::ULongLong;
}

QString fileType(const QString &type)
{
    return type == Type::rackspace ? Name::rackspace : type;
}

}

std::optional<ConnectionExport::Refusal> ConnectionExport::refusal(const QString &type)
{
    if (type == Type::drive)
        return Refusal{QStringLiteral("Google Drive connections cannot be exported."),
                       QStringLiteral("Google Drive OAuth tokens are not meant to be shared between computers. Please "
                                      "just log in to Google Drive on the Mac / iOS device that you would like to use "
                                      "Google Drive with.")};
    if (type == Type::fwcloud)
        return Refusal{QStringLiteral("Ferrywing Cloud connections cannot be exported."),
                       QStringLiteral("Ferrywing Cloud API tokens are not meant to be shared between computers. Please "
                                      "just log in to Ferrywing Cloud on the Mac / iOS device that you would like to "
                                      "use Ferrywing Cloud with.")};
    return std::nullopt;
}

QVariantMap ConnectionExport::dictionary(const ConnectionRecord &record, const QString &secret)
{
    const QString type = record.type();
    const QVariantMap &fields = record.fields();
    QVariantMap dictionary;
    if (type == Type::scp) {
        copyFields(fields, dictionary, scpFields(), true);
        addKeyTexts(record, dictionary);
    } else if (type == Type::s3) {
        copyFields(fields, dictionary, s3Fields(), true);
        for (const Mapping &flag : s3Flags())
            dictionary.insert(flag.file, fields.value(flag.record, false));
    } else if (type == Type::customS3) {
        copyFields(fields, dictionary, customS3Server(), true);
        copyFields(fields, dictionary, s3Fields(), true);
    } else if (type == Type::azure) {
        copyFields(fields, dictionary, azureFields(), true);
    } else if (type == Type::b2) {
        copyFields(fields, dictionary, b2Fields(), true);
    } else if (type == Type::rackspace) {
        copyFields(fields, dictionary, rackspaceFields(), true);
    } else {
        // Types this version does not know carry their name only.
        return {{Name::name, record.name()}, {Name::version, version}};
    }
    dictionary.insert(Name::type, fileType(type));
    if (fields.contains(CoreStrings::key))
        dictionary.insert(Name::key, record.key());
    const QString name = secretName(ConnectorRegistry::shared().descriptor(type).secretKind);
    if (!name.isEmpty() && !secret.isEmpty())
        dictionary.insert(name, secret);
    dictionary.insert(Name::name, record.name());
    dictionary.insert(Name::version, version);
    return dictionary;
}

ConnectionExport::Imported ConnectionExport::imported(const QVariantMap &dictionary, const QDateTime &now)
{
    const QString type = dictionary.value(Name::type).toString();
    const QString recordType = type == Name::rackspace ? Type::rackspace : type;
    const QString key = dictionary.value(Name::key).toString();
    QVariantMap fields{{CoreStrings::name, dictionary.value(Name::name, Name::importedName)},
                       {CoreStrings::created, now},
                       {CoreStrings::key, isWellFormedKey(key) ? key : ConnectionStore::UUIDString()}};
    if (!recordType.isEmpty())
        fields.insert(CoreStrings::uploadMethod, recordType);
    Imported imported;
    if (recordType == Type::scp) {
        copyFields(dictionary, fields, scpFields(), false);
    } else if (recordType == Type::azure) {
        copyFields(dictionary, fields, azureFields(), false);
        addSecret(imported.secrets, SecretKind::azure, dictionary.value(Name::azureSasToken).toString());
    } else if (recordType == Type::s3 || recordType == Type::customS3) {
        copyFields(dictionary, fields, customS3Server(), false);
        copyFields(dictionary, fields, s3Fields(), false);
        copyFields(dictionary, fields, s3Flags(), false);
    } else if (recordType == Type::rackspace) {
        copyFields(dictionary, fields, rackspaceFields(), false);
    } else if (recordType == Type::b2) {
        copyFields(dictionary, fields, b2Fields(), false);
    }
    for (const Mapping &name : secretNames()) {
        const QString secret = dictionary.value(name.file).toString();
        if (!secret.isEmpty()) {
            addSecret(imported.secrets, name.record, secret);
            break;
        }
    }
    imported.record = ConnectionRecord(fields);
    return imported;
}

std::optional<QString> ConnectionExport::fieldTypeError(const QVariantMap &dictionary)
{
    const auto wrong = [&](const QString &field, const QString &expected) {
        return QStringLiteral("The field \"%1\" holds %2 where %3 belongs.")
            .arg(field, describe(dictionary.value(field)), expected);
    };
    if (dictionary.contains(Name::version) && !isWholeNumber(dictionary.value(Name::version)))
        return wrong(Name::version, QStringLiteral("a whole number"));
    for (const QString &field : flagNames()) {
        if (dictionary.contains(field) && dictionary.value(field).typeId() != QMetaType::Bool)
            return wrong(field, QStringLiteral("a flag"));
    }
    for (const QString &field : textNames()) {
        if (dictionary.contains(field) && dictionary.value(field).typeId() != QMetaType::QString)
            return wrong(field, QStringLiteral("text"));
    }
    return std::nullopt;
}
