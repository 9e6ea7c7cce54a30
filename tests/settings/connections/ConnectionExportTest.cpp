/*
 * Checks how a saved connection is exported to a passphrase-protected file and imported back.
 * ConnectionExport::dictionary turns a ConnectionRecord and its secret into shared field names,
 * and ConnectionExport::imported maps such a dictionary back to a record plus secrets keyed by
 * secret kind. ConnectionExportFile::encode and decode wrap the dictionary as a keyed archive in
 * hexadecimal, encrypted with a key derived from the passphrase. The tests also cover SSH key
 * files and the note shown about them, types that refuse export, per-field type checks on import,
 * and how file length follows archive length.
 */
#include "connectors/azure/AzureFields.h"
#include "connectors/b2/B2Fields.h"
#include "connectors/fwcloud/FWCloudFields.h"
#include "connectors/googledrive/GoogleDriveFields.h"
#include "connectors/rackspace/RackspaceFields.h"
#include "connectors/s3/S3Fields.h"
#include "core/connections/ConnectionFields.h"
#include "connectors/azure/AzureConnector.h"
#include "connectors/b2/B2Connector.h"
#include "connectors/rackspace/RackspaceConnector.h"
#include "connectors/s3/S3Connector.h"
#include "core/connections/ConnectionKeychain.h"
#include "core/CoreStrings.h"
#include "platform/plist/KeyedArchive.h"
#include "platform/security/StringKeyedAes.h"
#include "settings/connections/ConnectionExport.h"
#include "settings/connections/ConnectionExportFile.h"
#include "tests/support/QtPrinters.h"

#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

namespace Type = ConnectionFields::Type;

// Shared connection key for every built record; the import cases show that a key of this form,
// even lower-cased, is kept as it stands.
const QString key = QStringLiteral("0C5D2B7E-9A41-4F7B-8E3C-2D1F6A9B4C70");
// Fixed creation time, passed to the import as well, so the stored "created" field can be compared
// exactly.
const QDateTime created(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);

// Builds a record of the given upload type with the fixed key, name, creation time and shortcut
// data, so each test only supplies the fields for its type.
ConnectionRecord record(const QString &type, const QVariantMap &fields)
{
    QVariantMap all = fields;
    all.insert(CoreStrings::key, key);
    all.insert(CoreStrings::name, QStringLiteral("Team files"));
    all.insert(CoreStrings::created, created);
    // Shortcut data never appears in an expected export dictionary, so every dictionary case also
    // checks that it is dropped.
    all.insert(ConnectionFields::Field::shortcutData, QByteArray("shortcut"));
    // An empty type leaves uploadMethod unset; the "scpWithoutType" case shows that such a record
    // still exports as "scp".
    if (!type.isEmpty())
        all.insert(CoreStrings::uploadMethod, type);
    return ConnectionRecord(all);
}

// Adds the name and format version 2 that every exported dictionary carries, so the expected maps
// in the cases leave them out.
QVariantMap withCommon(QVariantMap fields)
{
    fields.insert("name", "Team files");
    fields.insert("version", 2);
    return fields;
}

// One export case: the type and fields of the record, the secret passed beside it, and the
// dictionary expected apart from name and version.
struct ExportCase
{
    // Used as the gtest name suffix, so it has to stay a valid identifier.
    const char *name;
    QString type;
    QVariantMap fields;
    QString secret;
    QVariantMap expected;
};

class ExportDictionaryTest : public testing::TestWithParam<ExportCase>
{
};

TEST_P(ExportDictionaryTest, carriesTheTypesFieldsUnderTheSharedNames)
{
    const ExportCase &c = GetParam();
    // Because the expectation is wrapped in withCommon, even the "unknownTypeNameOnly" case with
    // an empty map expects name and version: an unknown type exports neither its fields nor its
    // secret.
    EXPECT_EQ(ConnectionExport::dictionary(record(c.type, c.fields), c.secret), withCommon(c.expected));
}

// S3 fields shared by the Amazon and compatible cases; the Amazon case exports no "s3_v2" even
// though the record sets it, and reports the absent redundancy and path-style flags as false.
const QVariantMap s3Record = {{"s3_bucket", "shots/2024"}, {"s3_access_key", "AKIA1"}, {"s3_region", "eu-west-1"},
                              {"s3_ssl", true},           {"s3_alias", "cdn.example.net"}, {"s3_v2", true}};

INSTANTIATE_TEST_SUITE_P(
    ByType, ExportDictionaryTest,
    testing::Values(
        ExportCase{"scp",
                   Type::scp,
                   {{"hostname", "files.example.net:2222"},
                    {"username", "ann"},
                    {"savePath", "/srv/www"},
                    {"url", "https://files.example.net"},
                    {"keyPath", "/home/ann/.ssh/id"}},
                   "pass word",
                   {{"type", "scp"},
                    {"key", key},
                    {"hostname", "files.example.net:2222"},
                    {"username", "ann"},
                    {"savePath", "/srv/www"},
                    {"url", "https://files.example.net"},
                    {"keyPath", "/home/ann/.ssh/id"},
                    {"password", "pass word"}}},
        ExportCase{
            "scpWithoutType", QString(), {{"hostname", "h"}}, {}, {{"type", "scp"}, {"key", key}, {"hostname", "h"}}},
        ExportCase{"s3FlagsOffWhenAbsent",
                   S3Fields::amazonType,
                   s3Record,
                   "secret/key",
                   {{"type", "s3"},
                    {"key", key},
                    {"bucket", "shots/2024"},
                    {"accessKey", "AKIA1"},
                    {"secretKey", "secret/key"},
                    {"region", "eu-west-1"},
                    {"useSSL", true},
                    {"customDomain", "cdn.example.net"},
                    {"reducedRedundancy", false},
                    {"s3_pathStyle", false}}},
        ExportCase{"azure",
                   AzureFields::type,
                   {{"azure_storageAccount", "acct"}, {"azure_container", "box"}},
                   "?sv=1&sig=x",
                   {{"type", "azure"},
                    {"key", key},
                    {"azure_storageAccount", "acct"},
                    {"azure_container", "box"},
                    {"azure_sasToken", "?sv=1&sig=x"}}},
        ExportCase{"b2",
                   B2Fields::type,
                   {{"b2_accountId", "acc"}, {"b2_bucketId", "bid"}, {"b2_bucketName", "bn"}, {"b2_alias", "d.net"}},
                   "appkey",
                   {{"type", "b2"},
                    {"key", key},
                    {"b2_accountId", "acc"},
                    {"b2_bucketId", "bid"},
                    {"b2_bucketName", "bn"},
                    {"customDomain", "d.net"},
                    {"b2_appId", "appkey"}}},
        ExportCase{"rackspaceAsCf",
                   RackspaceFields::type,
                   {{"rackspace_container", "c"},
                    {"rackspace_username", "u"},
                    {"rackspace_region", "LON"},
                    {"rackspace_ssl", false},
                    {"rackspace_alias", "r.net"}},
                   "api",
                   {{"type", "cf"},
                    {"key", key},
                    {"container", "c"},
                    {"username", "u"},
                    {"region", "LON"},
                    {"useSSL", false},
                    {"customDomain", "r.net"},
                    {"apiKey", "api"}}},
        ExportCase{"emptySecretLeftOut",
                   AzureFields::type,
                   {{"azure_container", "box"}},
                   {},
                   {{"type", "azure"}, {"key", key}, {"azure_container", "box"}}},
        ExportCase{"unknownTypeNameOnly", QStringLiteral("dropbox"), {{"hostname", "h"}}, "s", {}}),
    [](const testing::TestParamInfo<ExportCase> &info) { return std::string(info.param.name); });

// The server's own flags go with an S3-compatible connection, Amazon's do not.
INSTANTIATE_TEST_SUITE_P(CompatibleS3, ExportDictionaryTest,
                         testing::Values(ExportCase{"customS3WithItsOwnFlags",
                                                    S3Fields::compatibleType,
                                                    [] {
                                                        // Starts from the shared S3 fields and adds the
                                                        // server and both flags; the export keeps path style
                                                        // and s3_v2 but leaves out reduced redundancy, which
                                                        // the compatible type does not carry.
                                                        QVariantMap fields = s3Record;
                                                        fields.insert("customs3_server", "minio.local:9000");
                                                        fields.insert("s3_reducedRedundancy", true);
                                                        fields.insert("s3_pathStyle", true);
                                                        return fields;
                                                    }(),
                                                    "secret/key",
                                                    {{"type", "customs3"},
                                                     {"key", key},
                                                     {"customs3_server", "minio.local:9000"},
                                                     {"bucket", "shots/2024"},
                                                     {"accessKey", "AKIA1"},
                                                     {"secretKey", "secret/key"},
                                                     {"region", "eu-west-1"},
                                                     {"useSSL", true},
                                                     {"customDomain", "cdn.example.net"},
                                                     {"s3_pathStyle", true},
                                                     {"s3_v2", true}}}),
                         [](const testing::TestParamInfo<ExportCase> &info) { return std::string(info.param.name); });

// A readable private key file goes as its text, a typed key as its path only; the alert after the export says which,
// and the import takes both back.
TEST(ExportKeysTest, goAsTextsOrAsATypedPathAndTheAlertSaysWhich)
{
    // The key files live in a temporary folder that is removed when the test ends.
    QTemporaryDir folder;
    const QString publicKey = folder.filePath("id.pub");
    const QString privateKey = folder.filePath("id");
    // Writes a public and a private key file with known text; each QFile closes at the end of its
    // loop pass, so the content is on disk before the export reads it.
    for (const auto &[path, text] : {std::pair{publicKey, "ssh-ed25519 AAAA ann"}, {privateKey, "-----BEGIN-----"}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // Note expected whenever the private key text is in the file, even when a typed path is
    // exported too.
    const QString keyInFile =
        "The file holds the connection's private SSH key, protected only by the passphrase you just chose: whoever "
        "has the file and the passphrase can sign in to the server with it. Keep the file as safe as the key itself, "
        "and send the passphrase another way.";
    // Note expected when only a typed key path is exported.
    const QString pathInFile = "The file does not hold the private SSH key typed into \"Private key path\", only its "
                               "path (~/.ssh/id_ed25519): the imported connection looks for the key there.";
    // One key setup: the bookmarked files, the typed path, and the texts, exported path and note
    // expected from it.
    struct Case
    {
        QString publicPath;
        QString privatePath;
        QString typedPath;
        QString publicText;
        QString privateText;
        QString exportedPath;
        QString note;
    };
    // The second and fourth cases show that a public key is exported only together with a readable
    // private key: a missing or unreadable private file drops both texts. The last case shows that
    // a typed path of only a space is neither exported nor noted.
    const Case cases[] = {
        {publicKey, privateKey, "", "ssh-ed25519 AAAA ann", "-----BEGIN-----", "", keyInFile},
        {publicKey, QString(), "", "", "", "", ""},
        {QString(), privateKey, "", "", "-----BEGIN-----", "", keyInFile},
        {publicKey, folder.filePath("gone"), "", "", "", "", ""},
        {QString(), QString(), "~/.ssh/id_ed25519", "", "", "~/.ssh/id_ed25519", pathInFile},
        {publicKey, privateKey, "/keys/id", "ssh-ed25519 AAAA ann", "-----BEGIN-----", "/keys/id", keyInFile},
        {QString(), QString(), " ", "", "", "", ""},
    };
    for (const Case &c : cases) {
        // Names the paths in every failure message, because all cases run inside one test.
        SCOPED_TRACE(c.publicPath.toStdString() + " " + c.privatePath.toStdString() + " " + c.typedPath.toStdString());
        ConnectionRecord scp = record(Type::scp, {{"keyPath", c.typedPath}});
        scp.setKeyFile(ConnectionFields::Field::publicKeyBookmark, c.publicPath);
        scp.setKeyFile(ConnectionFields::Field::privateKeyBookmark, c.privatePath);
        // An empty secret is passed, so only the key fields are under test here.
        const QVariantMap dictionary = ConnectionExport::dictionary(scp, {});
        EXPECT_EQ(dictionary.value("publicKey").toString(), c.publicText);
        EXPECT_EQ(dictionary.value("privateKey").toString(), c.privateText);
        EXPECT_EQ(dictionary.value("keyPath").toString(), c.exportedPath);
        // A path that is not exported must be missing from the dictionary, not present as empty
        // text.
        EXPECT_EQ(dictionary.contains("keyPath"), !c.exportedPath.isEmpty());
        // Bookmarks are local to one machine, so neither is ever written to the file.
        EXPECT_FALSE(dictionary.contains("publicKeyBookmark") || dictionary.contains("privateKeyBookmark"));
        EXPECT_EQ(ConnectionExport::keyNote(dictionary), c.note);

        // Round trip: the import must return the same key texts and typed path that the export
        // wrote.
        const ConnectionExport::Imported imported = ConnectionExport::imported(dictionary, created);
        EXPECT_EQ(imported.privateKey, c.privateText);
        EXPECT_EQ(imported.publicKey, c.publicText);
        EXPECT_EQ(imported.record.string("keyPath"), c.exportedPath);
        // The import returns the key text and leaves the bookmark empty; storing the file and
        // bookmarking it happen elsewhere.
        EXPECT_TRUE(imported.record.keyFile(ConnectionFields::Field::privateKeyBookmark).isEmpty())
            << "the importer stores the key and names its file";
    }
}

// A public key alone does not sign in: the import keeps no file of it.
TEST(ImportKeysTest, aPublicKeyAloneIsNotKept)
{
    // Only a public key is given, with no private key, so both texts come back empty.
    const ConnectionExport::Imported imported =
        ConnectionExport::imported({{"type", "scp"}, {"publicKey", "ssh-ed25519 AAAA"}, {"version", 2}}, created);
    EXPECT_TRUE(imported.publicKey.isEmpty());
    EXPECT_TRUE(imported.privateKey.isEmpty());
}

// Import counterpart of the compatible export case: the path-style and s3_v2 flags come back into
// the record's fields as given.
TEST(ImportCompatibleS3Test, takesTheServersFlags)
{
    const QVariantMap file{{"type", "customs3"},   {"key", key},    {"name", "M"}, {"customs3_server", "m:9000"},
                           {"s3_pathStyle", true}, {"s3_v2", true}, {"version", 2}};
    const QVariantMap fields = ConnectionExport::imported(file, created).record.fields();
    EXPECT_EQ(fields.value("s3_pathStyle"), true);
    EXPECT_EQ(fields.value("s3_v2"), true);
}

// Two token-based types give a refusal with a title and message; every other exportable type gives
// none.
TEST(ExportRefusalTest, driveAndProductCloudAreNeverExported)
{
    // refusal returns an optional-like value, dereferenced here and tested for emptiness in the
    // loop below.
    EXPECT_EQ(ConnectionExport::refusal(GoogleDriveFields::type)->title,
              "Google Drive connections cannot be exported.");
    EXPECT_EQ(ConnectionExport::refusal(GoogleDriveFields::type)->message,
              "Google Drive OAuth tokens are not meant to be shared between computers. Please just log in to Google "
              "Drive on the computer that you would like to use Google Drive with.");
    EXPECT_EQ(ConnectionExport::refusal(FWCloudFields::type)->title, "Ferrywing Cloud connections cannot be exported.");
    EXPECT_EQ(ConnectionExport::refusal(FWCloudFields::type)->message,
              "Ferrywing Cloud API tokens are not meant to be shared between computers. Please just log in to "
              "Ferrywing Cloud on the computer that you would like to use Ferrywing Cloud with.");
    for (const QString &type : {Type::scp, S3Fields::amazonType, S3Fields::compatibleType, AzureFields::type,
                                B2Fields::type, RackspaceFields::type})
        EXPECT_FALSE(ConnectionExport::refusal(type)) << type.toStdString();
}

// One import case: the decoded file, the record fields expected after import, and the secrets
// expected by secret kind.
struct ImportCase
{
    const char *name;
    QVariantMap file;
    QVariantMap expectedFields;  // besides "created"; "key" only when the file's is kept
    // Maps each connector's secret kind to the secret text; a secret that is empty or not read
    // leaves no entry.
    QMap<QString, QString> secrets;
};

class ImportRecordTest : public testing::TestWithParam<ImportCase>
{
};

TEST_P(ImportRecordTest, buildsTheRecordAndItsSecrets)
{
    const ImportCase &c = GetParam();
    // The creation time is passed in, not read from the file, so every imported record gets the
    // same one.
    const ConnectionExport::Imported imported = ConnectionExport::imported(c.file, created);
    QVariantMap fields = imported.record.fields();
    EXPECT_EQ(fields.take(CoreStrings::created).toDateTime(), created);
    // The key is taken out before the fields are compared, because a fresh key cannot be known in
    // advance.
    const QString storedKey = fields.take(CoreStrings::key).toString();
    if (c.expectedFields.contains("key")) {
        EXPECT_EQ(storedKey, c.expectedFields.value("key").toString());
    } else {
        // Without an expected key, the stored one must be a valid UUID and differ from the file's,
        // so an unusable key is never reused.
        EXPECT_FALSE(QUuid::fromString(storedKey).isNull()) << storedKey.toStdString();
        EXPECT_NE(storedKey, c.file.value("key").toString());
    }
    QVariantMap expected = c.expectedFields;
    expected.remove("key");
    EXPECT_EQ(fields, expected);
    EXPECT_EQ(imported.secrets, c.secrets);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ImportRecordTest,
    testing::Values(
        ImportCase{"cfBecomesRackspace",
                   {{"type", "cf"},
                    {"key", key},
                    {"name", "R"},
                    {"container", "c"},
                    {"username", "u"},
                    {"region", "LON"},
                    {"useSSL", true},
                    {"customDomain", "r.net"},
                    {"apiKey", "api"},
                    {"version", 2}},
                   {{"key", key},
                    {"name", "R"},
                    {"uploadMethod", "rackspace"},
                    {"rackspace_container", "c"},
                    {"rackspace_username", "u"},
                    {"rackspace_region", "LON"},
                    {"rackspace_ssl", true},
                    {"rackspace_alias", "r.net"}},
                   {{RackspaceConnector::secretKind, "api"}}},
        ImportCase{"customS3FlagsStayAbsent",
                   {{"type", "customs3"},
                    {"key", key},
                    {"name", "M"},
                    {"customs3_server", "m:9000"},
                    {"bucket", "b"},
                    {"secretKey", "s"},
                    {"version", 2}},
                   {{"key", key},
                    {"name", "M"},
                    {"uploadMethod", "customs3"},
                    {"customs3_server", "m:9000"},
                    {"s3_bucket", "b"}},
                   {{S3Connector::secretKind, "s"}}},
        ImportCase{
            "noNameAndLowerCaseKey",
            {{"type", "scp"}, {"key", key.toLower()}, {"hostname", "h"}, {"password", ""}, {"version", 2}},
            {{"key", key.toLower()}, {"name", "Imported connection"}, {"uploadMethod", "scp"}, {"hostname", "h"}},
            {}},
        ImportCase{"pathAsKeyGetsAFreshOne",
                   {{"type", "azure"},
                    {"key", "../../etc/passwd"},
                    {"name", "A"},
                    {"azure_container", "c"},
                    {"azure_sasToken", "?sv"},
                    {"version", 2}},
                   {{"name", "A"}, {"uploadMethod", "azure"}, {"azure_container", "c"}},
                   {{AzureConnector::secretKind, "?sv"}}},
        ImportCase{"keyAndLineBreakGetsAFreshOne",
                   {{"type", "azure"}, {"key", key + "\n"}, {"name", "A"}, {"azure_container", "c"}, {"version", 2}},
                   {{"name", "A"}, {"uploadMethod", "azure"}, {"azure_container", "c"}},
                   {}},
        ImportCase{"missingKeyGetsAFreshOne",
                   {{"name", "Other"}, {"version", 2}, {"password", "p"}, {"b2_appId", "x"}},
                   {{"name", "Other"}},
                   {{SecretKind::scp, "p"}}},
        ImportCase{"firstGivenSecretWins",
                   {{"type", "b2"},
                    {"key", key},
                    {"name", "B"},
                    {"secretKey", ""},
                    {"b2_appId", "app"},
                    {"b2_bucketName", "bn"},
                    {"customDomain", "d"},
                    {"version", 2}},
                   {{"key", key}, {"name", "B"}, {"uploadMethod", "b2"}, {"b2_bucketName", "bn"}, {"b2_alias", "d"}},
                   {{B2Connector::secretKind, "app"}}}),
    [](const testing::TestParamInfo<ImportCase> &info) { return std::string(info.param.name); });

// A value of another type than the record's field is refused by the field's name, before anything is stored.
TEST(ImportFieldTypesTest, everyFieldTheImportReadsHasItsType)
{
    // Each case is a file and the error fieldTypeError should return, naming the field and the
    // kind of value it found.
    struct Case
    {
        const char *what;
        QVariantMap file;
        QString error;  // empty: accepted
    };
    // Valid S3 file; each case changes one field of it.
    const QVariantMap valid = {{"type", "s3"}, {"key", key}, {"name", "S"}, {"bucket", "b"}, {"useSSL", true},
                               {"reducedRedundancy", false}, {"secretKey", "s"}, {"version", 2}};
    const auto with = [&](const QString &field, const QVariant &value) {
        QVariantMap file = valid;
        file.insert(field, value);
        return file;
    };
    const QList<Case> cases = {
        {"every field of its type", valid, {}},
        {"a field the import does not read", with("comment", QVariantList{1, 2}), {}},
        {"a dictionary as the name", with("name", QVariantMap{{"a", "b"}}),
         R"(The field "name" holds a dictionary where text belongs.)"},
        {"an array as the host name", with("hostname", QVariantList{"a", "b"}),
         R"(The field "hostname" holds an array where text belongs.)"},
        {"a number as the secret", with("secretKey", 7), R"(The field "secretKey" holds a number where text belongs.)"},
        {"data as the key", with("key", QByteArray("k")), R"(The field "key" holds data where text belongs.)"},
        {"text as a flag", with("useSSL", "YES"), R"(The field "useSSL" holds text where a flag belongs.)"},
        {"a number as the path-style flag", with("s3_pathStyle", 1),
         R"(The field "s3_pathStyle" holds a number where a flag belongs.)"},
        {"a flag as the SSH key text", with("privateKey", true),
         R"(The field "privateKey" holds a flag where text belongs.)"},
        {"an array as the typed key path", with("keyPath", QVariantList{"a"}),
         R"(The field "keyPath" holds an array where text belongs.)"},
        {"text as the version", with("version", "2"),
         R"(The field "version" holds text where a whole number belongs.)"},
    };
    for (const Case &c : cases) {
        // Through the file, as the import reads it.
        const std::optional<QVariantMap> read = ConnectionExportFile::decode(ConnectionExportFile::encode(c.file, "p"), "p");
        ASSERT_TRUE(read) << c.what;
        EXPECT_EQ(ConnectionExport::fieldTypeError(*read).value_or(QString()), c.error) << c.what;
    }
}

// The archive's size decides the file's: hexadecimal doubles it, and CBC pads to the next block of 16.
TEST(ExportFileTest, lengthFollowsTheArchive)
{
    // Traced through hexadecimal and padding: 7 bytes give 14 hex characters, padded to 16; 8 give
    // exactly 16, so padding adds a full block and the file is 32; 100 give 200, padded to 208;
    // 237 give 474, padded to 480.
    const std::pair<int, int> archiveAndFile[] = {{0, 16}, {7, 16}, {8, 32}, {100, 208}, {104, 224}, {237, 480}};
    for (const auto &[archive, file] : archiveAndFile)
        EXPECT_EQ(ConnectionExportFile::encodeArchive(QByteArray(archive, 'a'), "phrase").size(), file) << archive;
    // Growing the name one character at a time walks the archive size across block boundaries.
    for (int padding = 0; padding < 40; ++padding) {
        const QVariantMap dictionary = {{"name", QString(padding, QLatin1Char('x'))}, {"version", 2}};
        const qsizetype n = KeyedArchive::archive(dictionary).size();
        // 16 * (2n / 16 + 1) is the hex length rounded down to a block, plus one block, which
        // matches the trace above.
        EXPECT_EQ(ConnectionExportFile::encode(dictionary, "phrase").size(), 16 * (2 * n / 16 + 1)) << n;
    }
}

TEST(ExportFileTest, readsBackWithThePassphraseOnly)
{
    const QVariantMap dictionary = {{"name", "Team files"}, {"version", 2}, {"useSSL", true}, {"key", key}};
    const QByteArray file = ConnectionExportFile::encode(dictionary, "correct horse");
    // The decoded dictionary must equal the original, including the flag and version types.
    EXPECT_EQ(ConnectionExportFile::decode(file, "correct horse"), dictionary);

    // The same passphrase is used to build files that decrypt but fail at each later stage of
    // decoding.
    const StringKeyedAes aes("correct horse");
    const QByteArray archive = KeyedArchive::archive(dictionary);
    QByteArray flipped = file;
    // XOR with 0x5a changes the last byte of the last cipher block, which breaks the padding or
    // the text it decrypts to.
    flipped[flipped.size() - 1] = char(flipped.at(flipped.size() - 1) ^ 0x5a);
    struct Case
    {
        const char *name;
        QByteArray bytes;
        QString passphrase;
    };
    // The first four cases fail at decryption; the rest decrypt but fail at hex decoding, archive
    // reading or the dictionary check. The trailing space in the first shows that the passphrase
    // is not trimmed.
    const Case damaged[] = {
        {"wrong passphrase", file, "correct horse "},
        {"last block changed", flipped, "correct horse"},
        {"cut short", file.left(file.size() - 16), "correct horse"},
        {"empty file", QByteArray(), "correct horse"},
        {"archive not in hexadecimal", *aes.encrypt(archive), "correct horse"},
        {"hexadecimal of no archive", *aes.encrypt(QByteArray("not an archive").toHex()), "correct horse"},
        {"odd hexadecimal", *aes.encrypt(archive.toHex().toUpper() + "A"), "correct horse"},
        {"archive of no dictionary", *aes.encrypt(KeyedArchive::archive(QStringLiteral("text")).toHex()),
         "correct horse"},
    };
    for (const Case &c : damaged) {
        QString error;
        // Every failure returns no dictionary and also sets an error message.
        EXPECT_FALSE(ConnectionExportFile::decode(c.bytes, c.passphrase, &error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
    }
}

TEST(ExportFileTest, aFileUpToTheLargestSizeReadsBack)
{
    // The largest field that keeps the file within the limit: hexadecimal doubles the archive.
    const QVariantMap dictionary = {{"name", "Team files"}, {"version", 2},
                                    {"privateKey", QString(ConnectionExportFile::largestFile / 2 - 1024, 'k')}};
    const QByteArray file = ConnectionExportFile::encode(dictionary, "phrase");
    ASSERT_LE(file.size(), ConnectionExportFile::largestFile);
    // The lower bound shows the file really is close to the limit, so decoding at the largest size
    // is tested.
    ASSERT_GT(file.size(), ConnectionExportFile::largestFile - 4096);
    QString error;
    // The error is printed on failure so that a rejected size shows its reason.
    EXPECT_EQ(ConnectionExportFile::decode(file, "phrase", &error), dictionary) << error.toStdString();
}

}
