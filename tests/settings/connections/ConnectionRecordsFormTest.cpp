/*
 * Checks, for each connection type, how ConnectionRecords turns a filled ConnectionForm into a
 * stored record and keychain items. Each test adds a connection through the fixture and fills a
 * form with a Fill function. It then calls validatePreferences, save or saveBtn, and compares the
 * stored map field by field and the keychain accounts kind by kind. Valid cases expect no alert
 * and at most one of the five secret kinds. Invalid cases, built by emptiedCases and invalidCases,
 * expect one OK alert and an unchanged record. The plain tests pin path and URL rewriting, region
 * rows, naming, types without form checks, unknown keys and fields the form does not show.
 */
#include "tests/settings/connections/ConnectionRecordsFixture.h"

#include <algorithm>
#include <functional>
#include <iterator>

namespace {

using Fill = std::function<void(ConnectionForm &)>;

void fillScp(ConnectionForm &f)
{
    f.setText("hostname", "h.example:2222");
    f.setText("username", "deploy");
    // The password is expected only in the keychain item connection-<key>-scp; the scp case lists
    // no password field in the record.
    f.setText("password", "ssh-pass");
    f.setText("keyPath", "/keys/id_ed25519");
    f.setText("savePath", "/var/www/files");
    f.setText("url", "https://h.example/files");
}

// Also fills custom-S3 fields, which an s3 connection must ignore. The s3 case expects neither
// customs3_server nor s3_v2 in the record.
void fillS3(ConnectionForm &f)
{
    f.setText("s3_bucket", "MyBucket/Subfolder");
    f.setText("s3_access_key", "AKIDEXAMPLE");
    f.setText("s3_secret_key", "s3-secret");
    f.setText("s3_alias", "cdn.example");
    f.setFlag("s3_ssl", true);
    f.setFlag("s3_reducedRedundancy", true);
    f.setFlag("s3_pathStyle", true);
    // The s3 case expects row 13 to be stored as s3_region s3.cn-north-1.amazonaws.com.cn.
    f.setChoice("regionComboBox", 13);
    f.setText("customS3_server", "not.this.server");
    f.setFlag("customS3_pathStyle", false);
}

// Both S3 forms hold texts: a custom S3 connection must take the custom form's.
void fillCustomS3(ConnectionForm &f)
{
    // Every s3_ value here must lose to its customS3_ counterpart. The expected record still has
    // s3_reducedRedundancy true, which this fill sets only on the S3 form.
    f.setText("s3_bucket", "s3-form-bucket");
    f.setText("s3_access_key", "s3-form-access");
    f.setText("s3_secret_key", "s3-form-secret");
    f.setText("s3_alias", "s3-form-alias");
    f.setFlag("s3_ssl", false);
    f.setFlag("s3_reducedRedundancy", true);
    f.setFlag("s3_pathStyle", true);
    // The customs3 case expects row 0 to be stored as s3.amazonaws.com.
    f.setChoice("regionComboBox", 0);
    f.setText("customS3_server", "127.0.0.1:4568");
    f.setText("customS3_bucket", "custom-bucket");
    f.setText("customS3_accesskey", "custom-access");
    f.setText("customS3_privatekey", "custom-secret");
    f.setText("customS3_cname", "files.example");
    f.setFlag("customS3_ssl", true);
    f.setFlag("customS3_pathStyle", false);
    // Expected in the record as s3_v2 true, next to customs3_server taken from customS3_server.
    f.setFlag("customS3_v2", true);
}

// Row 0 of the Rackspace list is expected as rackspace_region uk; the API key goes to the
// keychain, not the record.
void fillRackspace(ConnectionForm &f)
{
    f.setText("rackspace_container", "uploads");
    f.setText("rackspace_username", "rs-user");
    f.setText("rackspace_apikey", "rs-key");
    f.setText("rackspace_alias", "cdn.rs.example");
    f.setFlag("rackspace_ssl", true);
    f.setChoice("rackspaceRegionComboBox", 0);
}

// b2_customDomain is expected back as b2_alias, and b2_appId only as the b2 keychain secret.
void fillB2(ConnectionForm &f)
{
    f.setText("b2_accountId", "b2-account");
    f.setText("b2_bucketId", "b2-bucket-id");
    f.setText("b2_bucketName", "b2-bucket");
    f.setText("b2_customDomain", "b2.example");
    f.setText("b2_appId", "b2-key");
}

// The SAS starts with ? and the account has no scheme, which are the two formats the invalid Azure
// cases break. The SAS is the secret; the record gets azure_storageAccount and azure_container.
void fillAzure(ConnectionForm &f)
{
    f.setText("azureStorageAccount", "acct");
    f.setText("azureSas", "?sv=2020-08-04&sig=abc");
    f.setText("azureContainer", "cont");
}

// Used for drive and fwcloud, whose checks pass with an empty form, given the presets their cases
// supply.
void leaveEmpty(ConnectionForm &)
{
}

// Token, email and domain presets for a signed-in fwcloud connection; the invalid fwcloud cases
// drop the token or empty the email instead.
const QVariantMap cloudSignIn = {{"token", "api-token"}, {"email", "me@example.com"}, {"fwcloud_domain", "me.example"}};

// What every save writes from forms that were never filled.
QVariantMap untouchedFields()
{
    // Texts are expected as empty strings and flags as false. rackspace_region is not listed,
    // because an unset Rackspace row stores no such field (see RegionChoices).
    QVariantMap fields;
    for (const char *text : {"hostname", "username", "keyPath", "savePath", "url", "s3_bucket", "s3_access_key",
                             "s3_alias", "s3_region", "rackspace_container", "rackspace_username", "rackspace_alias"})
        fields.insert(text, QString(""));
    for (const char *flag : {"s3_ssl", "s3_reducedRedundancy", "s3_pathStyle", "rackspace_ssl"})
        fields.insert(flag, false);
    return fields;
}

// One type's round trip. presets go into the record before the save, and written overrides
// untouchedFields. name is the expected record name. secretField names the form text expected in
// the keychain item of secretKind; an empty kind means no item at all.
struct ValidCase
{
    QString label;
    QString type;
    QVariantMap presets;
    Fill fill;
    QVariantMap written;
    QString name;
    QString secretKind;
    QString secretField;
};

// unsetType has an empty uploadMethod and must end exactly like scp, including the scp secret
// kind. drive and fwcloud keep the default name New Connection and store no secret.
const QList<ValidCase> validCases = {
    {"scp", "scp", {}, fillScp,
     {{"hostname", "h.example:2222"}, {"username", "deploy"}, {"keyPath", "/keys/id_ed25519"},
      {"savePath", "/var/www/files"}, {"url", "https://h.example/files"}},
     "deploy@h.example:2222", "scp", "password"},
    {"unsetType", "", {}, fillScp,
     {{"hostname", "h.example:2222"}, {"username", "deploy"}, {"keyPath", "/keys/id_ed25519"},
      {"savePath", "/var/www/files"}, {"url", "https://h.example/files"}},
     "deploy@h.example:2222", "scp", "password"},
    {"s3", "s3", {}, fillS3,
     {{"s3_bucket", "MyBucket/Subfolder"}, {"s3_access_key", "AKIDEXAMPLE"}, {"s3_alias", "cdn.example"},
      {"s3_ssl", true}, {"s3_reducedRedundancy", true}, {"s3_pathStyle", true},
      {"s3_region", "s3.cn-north-1.amazonaws.com.cn"}},
     "MyBucket/Subfolder", "s3", "s3_secret_key"},
    {"customs3", "customs3", {}, fillCustomS3,
     {{"s3_bucket", "custom-bucket"}, {"s3_access_key", "custom-access"}, {"s3_alias", "files.example"},
      {"s3_ssl", true}, {"s3_reducedRedundancy", true}, {"s3_pathStyle", false}, {"s3_region", "s3.amazonaws.com"},
      {"customs3_server", "127.0.0.1:4568"}, {"s3_v2", true}},
     "custom-bucket", "s3", "customS3_privatekey"},
    {"rackspace", "rackspace", {}, fillRackspace,
     {{"rackspace_container", "uploads"}, {"rackspace_username", "rs-user"}, {"rackspace_alias", "cdn.rs.example"},
      {"rackspace_ssl", true}, {"rackspace_region", "uk"}},
     "uploads", "rackspace", "rackspace_apikey"},
    {"b2", "b2", {}, fillB2,
     {{"b2_accountId", "b2-account"}, {"b2_bucketId", "b2-bucket-id"}, {"b2_bucketName", "b2-bucket"},
      {"b2_alias", "b2.example"}},
     "b2-bucket", "b2", "b2_appId"},
    {"azure", "azure", {}, fillAzure, {{"azure_storageAccount", "acct"}, {"azure_container", "cont"}}, "acct/cont",
     "azure", "azureSas"},
    {"drive", "drive", {{"drive_folder", "folder-id"}}, leaveEmpty, {}, "New Connection", "", ""},
    {"fwcloud", "fwcloud", cloudSignIn, leaveEmpty, {}, "New Connection", "", ""},
};

// Lets gtest print a parameter by its label rather than as raw bytes.
void PrintTo(const ValidCase &c, std::ostream *os)
{
    *os << c.label.toStdString();
}

// Suffixes of the accounts connection-<key>-<kind>; after a valid save, every kind except the
// case's own must be NotFound.
const QStringList secretKinds = {"scp", "s3", "rackspace", "b2", "azure"};

// Keeps only cases with a secretKind, dropping drive and fwcloud, so EmptySecretDeletesItsItem
// runs only where an item can exist.
QList<ValidCase> casesWithSecret()
{
    QList<ValidCase> cases;
    std::copy_if(validCases.begin(), validCases.end(), std::back_inserter(cases),
                 [](const ValidCase &c) { return !c.secretKind.isEmpty(); });
    return cases;
}

// Test names are built from the labels, so each label must be unique and a valid gtest name.
const auto caseLabel = [](const auto &info) { return info.param.label.toStdString(); };

class ValidForm : public ConnectionRecordsFixture, public testing::WithParamInterface<ValidCase>
{
};


TEST_P(ValidForm, SavesAndReadsBackFieldForField)
{
    const ValidCase &c = GetParam();
    // The record as added, including presets, key, created and uploadMethod, is the base of the
    // expectation, so the save must keep all of it.
    const QString key = addConnection(c.type, c.presets);
    QVariantMap expected = stored(key);
    ConnectionForm form;
    c.fill(form);

    ASSERT_TRUE(records.validatePreferences(key, form));
    records.save(key, form);

    // The order matters: untouched defaults first, then the case's written values override them,
    // then the expected name.
    expected.insert(untouchedFields());
    expected.insert(c.written);
    expected.insert("name", c.name);
    const QVariantMap saved = stored(key);
    // Comparing over the union of both key sets catches fields the save added as well as fields it
    // dropped.
    for (const QString &field : QStringList(expected.keys()) + saved.keys())
        EXPECT_EQ(saved.value(field), expected.value(field)) << field.toStdString();
    EXPECT_TRUE(alerts().isEmpty());
    // Exactly the case's kind holds the form's secret text; every other kind must have no item.
    for (const QString &kind : secretKinds) {
        const KeychainResult item = secretOf(key, kind);
        if (kind == c.secretKind)
            EXPECT_EQ(item.secret, form.text(c.secretField)) << kind.toStdString();
        else
            EXPECT_EQ(item.status, KeychainResult::Status::NotFound) << kind.toStdString();
    }
}

using FormWithSecret = ValidForm;

// The first save creates the item. Saving again with the secret text emptied must delete the item
// rather than store an empty secret, and must show no alert.
TEST_P(FormWithSecret, EmptySecretDeletesItsItem)
{
    const ValidCase &c = GetParam();
    const QString key = addConnection(c.type, c.presets);
    ConnectionForm form;
    c.fill(form);
    records.save(key, form);
    ASSERT_TRUE(secretOf(key, c.secretKind).ok());

    form.setText(c.secretField, "");
    records.save(key, form);

    EXPECT_EQ(secretOf(key, c.secretKind).status, KeychainResult::Status::NotFound);
    EXPECT_TRUE(alerts().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(EveryType, ValidForm, testing::ValuesIn(validCases), caseLabel);
INSTANTIATE_TEST_SUITE_P(EveryTypeWithSecret, FormWithSecret, testing::ValuesIn(casesWithSecret()), caseLabel);

// title is compared with the alert's message and message with its informativeText, as
// expectOneAlert does.
struct InvalidCase
{
    QString label;
    QString type;
    QVariantMap presets;
    Fill fill;
    QString title;
    QString message;
};

void PrintTo(const InvalidCase &c, std::ostream *os)
{
    *os << c.label.toStdString();
}

// The alert title shared by every empty-field case and by both fwcloud cases.
const QString missing = "Required credentials are missing.";

// Each required text left empty in an otherwise valid form.
QList<InvalidCase> emptiedCases(const QString &type, const Fill &fill, const QList<QPair<const char *, QString>> &required,
                                const QString &message)
{
    // Labels are type_field, for example scp_hostname. With an empty type the given name is used
    // as is, hence unsetType_hostname.
    QList<InvalidCase> cases;
    for (const auto &[name, field] : required) {
        const QString emptied = field;
        // The lambda captures fill and the field name by value, because the cases outlive this
        // call.
        cases.append({type.isEmpty() ? name : type + "_" + name, type, {}, [fill, emptied](ConnectionForm &f) {
                          fill(f);
                          // Emptied after the full fill, so only this one field makes the form
                          // invalid.
                          f.setText(emptied, QString());
                      },
                      missing, message});
    }
    return cases;
}

QList<InvalidCase> invalidCases()
{
    QList<InvalidCase> cases;
    cases += emptiedCases("scp", fillScp,
                          {{"hostname", "hostname"}, {"username", "username"}, {"savePath", "savePath"},
                           {"url", "url"}},
                          "Please enter all required information for SCP over SSH.");
    cases += emptiedCases("azure", fillAzure,
                          {{"azureStorageAccount", "azureStorageAccount"}, {"azureSas", "azureSas"},
                           {"azureContainer", "azureContainer"}},
                          "Please enter all required information for Azure Blob Storage.");
    cases += emptiedCases("s3", fillS3,
                          {{"s3_bucket", "s3_bucket"}, {"s3_access_key", "s3_access_key"},
                           {"s3_secret_key", "s3_secret_key"}},
                          "Please enter all required information for Amazon S3.");
    // customs3 and b2 expect the generic message rather than one naming the service.
    cases += emptiedCases("customs3", fillCustomS3,
                          {{"customS3_bucket", "customS3_bucket"}, {"customS3_privatekey", "customS3_privatekey"},
                           {"customS3_accesskey", "customS3_accesskey"}, {"customS3_server", "customS3_server"}},
                          "Please enter all required information for this connection.");
    cases += emptiedCases("b2", fillB2,
                          {{"b2_appId", "b2_appId"}, {"b2_accountId", "b2_accountId"},
                           {"b2_bucketName", "b2_bucketName"}, {"b2_bucketId", "b2_bucketId"}},
                          "Please enter all required information for this connection.");
    cases += emptiedCases("rackspace", fillRackspace,
                          {{"rackspace_username", "rackspace_username"}, {"rackspace_apikey", "rackspace_apikey"},
                           {"rackspace_container", "rackspace_container"}},
                          "Please enter all required information for Rackspace Cloud Files.");
    // A connection with no type is checked as SCP; only the hostname case is repeated for it.
    cases += emptiedCases("", fillScp, {{"unsetType_hostname", "hostname"}},
                          "Please enter all required information for SCP over SSH.");
    // An otherwise valid Azure fill with a chosen account and SAS, so the format checks fire
    // rather than the empty-field check.
    const auto azureWith = [](const QString &account, const QString &sas) {
        return [account, sas](ConnectionForm &f) {
            fillAzure(f);
            f.setText("azureStorageAccount", account);
            f.setText("azureSas", sas);
        };
    };
    // The SAS must begin with ? and must not be a service URL, and the account must carry no http
    // or https scheme. The fwcloud cases fail through their presets, since their form stays empty.
    cases += {
        {"azure_sasWithoutQuestionMark", "azure", {}, azureWith("acct", "sv=2020-08-04&sig=abc"),
         "The SAS Token is not in the correct format.", "Please use a SAS Token starting with ?, no SAS Service URL."},
        {"azure_sasServiceUrl", "azure", {}, azureWith("acct", "https://acct.blob.core.windows.net/?sv=1"),
         "The SAS Token is not in the correct format.", "Please use a SAS Token starting with ?, no SAS Service URL."},
        {"azure_accountWithHttps", "azure", {}, azureWith("https://acct", "?sv=1"),
         "The Storage Account is not in the correct format.",
         "Please enter the Storage Account without any scheme, e.g. https://"},
        {"azure_accountWithHttp", "azure", {}, azureWith("http://acct.blob.core.windows.net", "?sv=1"),
         "The Storage Account is not in the correct format.",
         "Please enter the Storage Account without any scheme, e.g. https://"},
        {"fwcloud_noToken", "fwcloud", {{"email", "me@example.com"}}, leaveEmpty, missing,
         "Please enter all required information for Ferrywing Cloud."},
        {"fwcloud_noEmail", "fwcloud", {{"token", "api-token"}, {"email", ""}}, leaveEmpty, missing,
         "Please enter all required information for Ferrywing Cloud."},
    };
    return cases;
}

class InvalidForm : public ConnectionRecordsFixture, public testing::WithParamInterface<InvalidCase>
{
};

TEST_P(InvalidForm, AlertsAndSavesNothing)
{
    const InvalidCase &c = GetParam();
    // before is taken once the add has settled, so any later change by validation or the Save
    // button shows up.
    const QString key = addConnection(c.type, c.presets);
    const QVariantMap before = stored(key);
    ConnectionForm form;
    c.fill(form);

    EXPECT_FALSE(records.validatePreferences(key, form));
    expectOneAlert(c.title, c.message, "validation");
    // Cleared so that only the Save button's own alert is counted next.
    m_alerts.clear();
    EXPECT_FALSE(records.saveBtn(key, form));
    // The Save button does not check the product-cloud sign-in, and saves nothing for that type either.
    if (c.type == "fwcloud")
        EXPECT_TRUE(alerts().isEmpty());
    else
        expectOneAlert(c.title, c.message, "save button");

    // Neither call may alter the record or write any secret kind.
    EXPECT_EQ(stored(key), before);
    for (const QString &kind : secretKinds)
        EXPECT_EQ(secretOf(key, kind).status, KeychainResult::Status::NotFound) << kind.toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryCheck, InvalidForm, testing::ValuesIn(invalidCases()), caseLabel);

using ConnectionRecordsSave = ConnectionRecordsFixture;

TEST_F(ConnectionRecordsSave, RemoteFolderAndUrlAreWrittenAsSavedAndShownBack)
{
    struct Case
    {
        QString savePath;
        QString url;
        QString savedPath;
        QString savedUrl;
    };
    const QList<Case> cases = {
        {"~/www", "ex.com/u", "/home/deploy/www", "http://ex.com/u"},
        {"a~b", "https://ex.com", "a/home/deploy/b", "https://ex.com"},
        {"/srv/~/~", "http://ex.com", "/srv//home/deploy//home/deploy", "http://ex.com"},
        {"/srv/www", "HTTPS://ex.com", "/srv/www", "http://HTTPS://ex.com"},
        {"", "", "", ""},
        {"www", "ftp://ex.com", "www", "http://ftp://ex.com"},
    };
    // One connection is reused, and each save overwrites the previous case's fields.
    const QString key = addConnection("scp");
    for (const Case &c : cases) {
        ConnectionForm form;
        form.setText("username", "deploy");
        form.setText("savePath", c.savePath);
        form.setText("url", c.url);
        records.save(key, form);
        const QVariantMap saved = stored(key);
        EXPECT_EQ(saved.value("savePath").toString(), c.savedPath) << c.savePath.toStdString();
        EXPECT_EQ(saved.value("url").toString(), c.savedUrl) << c.url.toStdString();
        EXPECT_EQ(form.text("savePath"), c.savedPath);
        EXPECT_EQ(form.text("url"), c.savedUrl);
    }
}

// Row -1 stores an empty s3_region but no rackspace_region at all. Rackspace rows 0 and 1 map to
// uk and us.
TEST_F(ConnectionRecordsSave, RegionChoices)
{
    struct Case
    {
        int s3Row;
        int rackspaceRow;
        QVariant s3Region;
        QVariant rackspaceRegion;
    };
    const QList<Case> cases = {
        {-1, -1, QString(""), QVariant()},
        {0, 0, QString("s3.amazonaws.com"), QString("uk")},
        {1, 1, QString("s3-us-east-2.amazonaws.com"), QString("us")},
        {12, -1, QString("s3-sa-east-1.amazonaws.com"), QVariant()},
        {13, 1, QString("s3.cn-north-1.amazonaws.com.cn"), QString("us")},
    };
    // The connection is of type rackspace, yet s3_region is still expected, so a save writes the
    // S3 region whatever the type.
    const QString key = addConnection("rackspace");
    for (const Case &c : cases) {
        ConnectionForm form;
        form.setChoice("regionComboBox", c.s3Row);
        form.setChoice("rackspaceRegionComboBox", c.rackspaceRow);
        records.save(key, form);
        const QVariantMap saved = stored(key);
        EXPECT_EQ(saved.value("s3_region"), c.s3Region) << c.s3Row;
        EXPECT_EQ(saved.value("rackspace_region"), c.rackspaceRegion) << c.rackspaceRow;
        // QVariant() in the table means the field must be missing, not stored as null.
        EXPECT_EQ(saved.contains("rackspace_region"), c.rackspaceRegion.isValid());
    }
}

// validatePreferences names an unnamed record from username@hostname, once. A later change to the
// form keeps the first name. saveBtn stores fields and secret but leaves New Connection.
TEST_F(ConnectionRecordsSave, AutomaticNameOnlyOnceAndNeverFromTheSaveButton)
{
    ConnectionForm form;
    fillScp(form);
    const QString named = addConnection("scp");
    ASSERT_TRUE(records.validatePreferences(named, form));
    EXPECT_EQ(stored(named).value("name").toString(), "deploy@h.example:2222");
    form.setText("username", "other");
    ASSERT_TRUE(records.validatePreferences(named, form));
    EXPECT_EQ(stored(named).value("name").toString(), "deploy@h.example:2222");

    const QString saved = addConnection("scp");
    ASSERT_TRUE(records.saveBtn(saved, form));
    EXPECT_EQ(stored(saved).value("name").toString(), "New Connection");
    EXPECT_EQ(stored(saved).value("hostname").toString(), "h.example:2222");
    EXPECT_EQ(secretOf(saved, "scp").secret, "ssh-pass");
}

// For drive, fwcloud and dropbox, validatePreferences accepts even an SCP-filled form, while
// saveBtn returns false, changes nothing and shows no alert.
TEST_F(ConnectionRecordsSave, TypesWithoutFormChecksPassValidationButAreNotSavedByTheSaveButton)
{
    ConnectionForm form;
    fillScp(form);
    for (const QString &type : QStringList{"drive", "fwcloud", "dropbox"}) {
        const QString key = addConnection(type, cloudSignIn);
        const QVariantMap before = stored(key);
        EXPECT_FALSE(records.saveBtn(key, form)) << type.toStdString();
        EXPECT_TRUE(records.validatePreferences(key, form)) << type.toStdString();
        EXPECT_EQ(stored(key), before) << type.toStdString();
    }
    EXPECT_TRUE(alerts().isEmpty());
}

// Empty or unknown keys fail both checks. save does nothing: no record is created, no keychain
// item is written and no alert shows.
TEST_F(ConnectionRecordsSave, UnknownConnectionIsLeftAlone)
{
    ConnectionForm form;
    fillScp(form);
    EXPECT_FALSE(records.validatePreferences("", form));
    EXPECT_FALSE(records.validatePreferences("NO-SUCH-KEY", form));
    EXPECT_FALSE(records.saveBtn("NO-SUCH-KEY", form));
    records.save("NO-SUCH-KEY", form);
    EXPECT_TRUE(store.getConnections().isEmpty());
    EXPECT_TRUE(alerts().isEmpty());
    EXPECT_EQ(secretOf("NO-SUCH-KEY", "scp").status, KeychainResult::Status::NotFound);
}

// Key-file bookmarks, shortcutData and sign-in fields are not on the form, so a form save must
// carry them over unchanged.
TEST_F(ConnectionRecordsSave, FieldsTheFormDoesNotShowSurviveASave)
{
    QVariantMap presets = cloudSignIn;
    presets.insert("shortcutData", QByteArray("archived shortcut"));
    const QString key = addConnection("scp", presets);
    ConnectionRecord record = records.connection(key);
    record.setKeyFile("privateKeyBookmark", "/home/jörg/.ssh/id_ed25519");
    record.setKeyFile("publicKeyBookmark", "/home/jörg/.ssh/id_ed25519.pub");
    // saveConnection writes the record directly, without a form.
    records.saveConnection(record);

    ConnectionForm form;
    fillScp(form);
    records.save(key, form);
    ASSERT_TRUE(TestEnvironment::waitForKeyring());

    const ConnectionRecord saved = records.connection(key);
    EXPECT_EQ(saved.keyFile("privateKeyBookmark"), "/home/jörg/.ssh/id_ed25519");
    EXPECT_EQ(saved.keyFile("publicKeyBookmark"), "/home/jörg/.ssh/id_ed25519.pub");
    // Stored as data, the type the key-file fields have everywhere else.
    EXPECT_EQ(saved.fields().value("privateKeyBookmark").typeId(), QMetaType::QByteArray);
    EXPECT_EQ(saved.fields().value("shortcutData"), QByteArray("archived shortcut"));
    EXPECT_EQ(saved.string("token"), "api-token");

    // Setting a key file to empty must remove its field rather than store empty data.
    record = saved;
    record.setKeyFile("publicKeyBookmark", "");
    records.saveConnection(record);
    EXPECT_FALSE(stored(key).contains("publicKeyBookmark"));
}

}  // namespace
