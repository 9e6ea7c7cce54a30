#include "connectors/azure/AzureFields.h"
#include "connectors/b2/B2Fields.h"
#include "connectors/fwcloud/FWCloudFields.h"
#include "connectors/googledrive/GoogleDriveFields.h"
#include "connectors/rackspace/RackspaceFields.h"
#include "connectors/s3/S3Fields.h"
#include "tests/settings/PrefsFixture.h"

#include "core/connections/ConnectionFields.h"
#include "core/connections/ConnectionKeychain.h"
#include "core/CoreStrings.h"
#include "platform/files/FileLocations.h"
#include "platform/files/PrivateFiles.h"
#include "platform/security/Keychain.h"
#include "platform/security/SecretServiceKeychain.h"
#include "settings/connections/ConnectionExchange.h"
#include "settings/connections/ConnectionExport.h"
#include "settings/connections/ConnectionExportFile.h"
#include "settings/connections/ConnectionRecords.h"
#include "settings/panes/QVSettings_ServerConnectionsDataSource.h"
#include "tests/settings/UrlCatcher.h"
#include "tests/support/PlistReference.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestFiles.h"
#include "upload/contract/ConnectorRegistry.h"

#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace Type = ConnectionFields::Type;

const QString passphrase = QStringLiteral("four words, one secret");

struct RoundTrip
{
    const char *name;
    QString type;
    QVariantMap fields;
    QString secret;
    QVariantMap file;  // what the other platforms read, besides "name" and "version"
};

// What Python reads as the same value: strings, booleans and integers.
QString pythonLiteral(const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong)
        return value.toString();
    if (value.typeId() == QMetaType::QVariantMap) {
        QStringList entries;
        const QVariantMap map = value.toMap();
        for (auto entry = map.begin(); entry != map.end(); ++entry)
            entries << pythonLiteral(entry.key()) + QLatin1Char(':') + pythonLiteral(entry.value());
        return QLatin1Char('{') + entries.join(QLatin1Char(',')) + QLatin1Char('}');
    }
    QString text = value.toString();
    text.replace(QLatin1String("\\"), QLatin1String("\\\\")).replace(QLatin1String("'"), QLatin1String("\\'"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// Export and import through the window's own buttons, sheets and file dialog, under Xvfb, with the desktop's
// Secret Service holding the secrets.
class ConnectionExchangeTest : public PrefsFixture
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariable("FW_PREFS_XVFB") != "1")
            GTEST_SKIP() << "runs as prefs_xvfb under Xvfb";
        PrefsFixture::SetUp();
        if (!qEnvironmentVariableIsEmpty("FW_TEST_SECRET_SERVICE"))
            Keychain::shared().setBackend(std::make_unique<SecretServiceKeychain>());
    }

    QString storeWithSecret(const RoundTrip &c)
    {
        const QString key = storeConnection(c.type, QStringLiteral("Team files"), 7, c.fields);
        const QString kind = ConnectorRegistry::shared().descriptor(c.type).secretKind;
        EXPECT_EQ(Keychain::shared().setPassword(ConnectionKeychain::service(), ConnectionKeychain::account(key, kind),
                                                 c.secret).status,
                  KeychainResult::Status::Ok);
        return key;
    }

    QString secret(const QString &key, const QString &type)
    {
        const QString account =
            ConnectionKeychain::account(key, ConnectorRegistry::shared().descriptor(type).secretKind);
        EXPECT_TRUE(TestEnvironment::waitForKeyring());
        return Keychain::shared().password(ConnectionKeychain::service(), account).secret;
    }

    // Where the save panel offers to put the export when there is no Documents folder.
    static QString exportPath(const QString &key)
    {
        return QDir::homePath() + "/" + key + ".ferrywingconnection";
    }

    void selectRow(const QString &name)
    {
        const int row = int(rowNames().indexOf(name));
        ASSERT_GE(row, 0) << name.toStdString();
        list().selectRow(row);
    }

    void exportSelected(const QString &phrase)
    {
        click("exportConnectionButton");
        ASSERT_TRUE(find<QDialog>("exportPanel")->isVisible());
        type("exportPassphrase", phrase);
        click("exportAction");
    }

    // The save panel of the export, which offers path; the user saves under the name given.
    void saveExportAs(const QString &offered, const QString &name)
    {
        QFileDialog *dialog = visibleDialog("exportSavePanel");
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        EXPECT_EQ(dialog->windowTitle(), "Export Connection");
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(dialog->directory().absolutePath(), QFileInfo(offered).absolutePath());
        EXPECT_EQ(dialog->findChild<QLineEdit *>("fileNameEdit")->text(), QFileInfo(offered).fileName());
        typeInto(dialog, name);
        QApplication::processEvents();
    }

    void exportTo(const QString &phrase, const QString &offered, const QString &name)
    {
        exportSelected(phrase);
        EXPECT_FALSE(find<QDialog>("exportPanel")->isVisible());
        saveExportAs(offered, name);
    }

    // The panel of this import or export; those of earlier ones may still wait for their deletion.
    QFileDialog *visibleDialog(const QString &name) const
    {
        for (QFileDialog *dialog : window->findChildren<QFileDialog *>(name)) {
            if (dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }

    QFileDialog *openPanel() const
    {
        return visibleDialog("importOpenPanel");
    }

    void importFile(const QString &path, const QString &phrase)
    {
        click("importConnectionButton");
        QFileDialog *dialog = openPanel();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        EXPECT_EQ(dialog->windowTitle(), "Import Connection");
        EXPECT_EQ(dialog->directory().absolutePath(), QDir::homePath());
        typeInto(dialog, path);
        ASSERT_TRUE(find<QDialog>("importPanel")->isVisible());
        EXPECT_TRUE(text("importPassphrase").isEmpty());
        type("importPassphrase", phrase);
        click("importAction");
        EXPECT_FALSE(find<QDialog>("importPanel")->isVisible());
    }

    QStringList alertTitles() const
    {
        QStringList titles;
        for (const AlertRequest &alert : alerts())
            titles << alert.message;
        return titles;
    }

    UrlCatcher revealed{QStringLiteral("file")};
};

class ExchangeRoundTripTest : public ConnectionExchangeTest, public testing::WithParamInterface<RoundTrip>
{
};

TEST_P(ExchangeRoundTripTest, fileReadsElsewhereAndImportBringsEverythingBack)
{
    const RoundTrip &c = GetParam();
    const QString key = storeWithSecret(c);
    const QVariantMap before = stored(key);
    selectRow("Team files");
    const QString path = exportPath(key);
    exportTo(passphrase, path, path);

    EXPECT_EQ(TestFiles::mode(path), 0600u);
    EXPECT_TRUE(waitForAlerts(1));
    EXPECT_EQ(alertTitles(), QStringList{"The connection has been exported"});
    EXPECT_TRUE(alerts().first().informativeText.endsWith(path)) << "it says where the file went";
    EXPECT_TRUE(alerts().first().informativeText.startsWith("Copy the selected file to another computer "))
        << "it names the phone as the rest of the program does";
    QVariantMap file = c.file;
    file.insert("name", "Team files");
    file.insert("version", 2);
    file.insert("key", key);
    EXPECT_EQ(PlistReference::run({"check-connection", path, pythonLiteral(QVariantMap{{"root", file}}), passphrase}),
              "");

    ASSERT_TRUE(ConnectionRecords(delegate.connectionStore()).deleteConnection(key) || stored(key).isEmpty());
    ASSERT_TRUE(stored(key).isEmpty());
    ASSERT_TRUE(secret(key, c.type).isEmpty());

    importFile(path, passphrase);
    QVariantMap after = stored(key);
    EXPECT_GT(after.take(CoreStrings::created).toDateTime(), before.value(CoreStrings::created).toDateTime());
    QVariantMap expected = before;
    expected.remove(CoreStrings::created);
    EXPECT_EQ(after, expected);
    EXPECT_EQ(secret(key, c.type), c.secret);
    EXPECT_EQ(rowNames(), QStringList{"Team files"}) << "the list reloads";
}

INSTANTIATE_TEST_SUITE_P(EveryExportableType, ExchangeRoundTripTest,
                         testing::Values(RoundTrip{"scp",
                                                   Type::scp,
                                                   {{"hostname", "files.example.net:2222"},
                                                    {"username", "ann"},
                                                    {"savePath", "/srv/www"},
                                                    {"url", "https://files.example.net"}},
                                                   "pass 'word'",
                                                   {{"type", "scp"},
                                                    {"hostname", "files.example.net:2222"},
                                                    {"username", "ann"},
                                                    {"savePath", "/srv/www"},
                                                    {"url", "https://files.example.net"},
                                                    {"password", "pass 'word'"}}},
                                         RoundTrip{"s3",
                                                   S3Fields::amazonType,
                                                   {{"s3_bucket", "shots"},
                                                    {"s3_access_key", "AKIA1"},
                                                    {"s3_region", "eu-west-1"},
                                                    {"s3_ssl", true},
                                                    {"s3_reducedRedundancy", true},
                                                    {"s3_pathStyle", false},
                                                    {"s3_alias", "cdn.example.net"}},
                                                   "s3/secret",
                                                   {{"type", "s3"},
                                                    {"bucket", "shots"},
                                                    {"accessKey", "AKIA1"},
                                                    {"region", "eu-west-1"},
                                                    {"useSSL", true},
                                                    {"reducedRedundancy", true},
                                                    {"s3_pathStyle", false},
                                                    {"customDomain", "cdn.example.net"},
                                                    {"secretKey", "s3/secret"}}},
                                         RoundTrip{"customs3",
                                                   S3Fields::compatibleType,
                                                   {{"customs3_server", "minio.local:9000"},
                                                    {"s3_bucket", "b"},
                                                    {"s3_access_key", "k"},
                                                    {"s3_region", "us-east-1"},
                                                    {"s3_ssl", false}},
                                                   "minio-secret",
                                                   {{"type", "customs3"},
                                                    {"customs3_server", "minio.local:9000"},
                                                    {"bucket", "b"},
                                                    {"accessKey", "k"},
                                                    {"region", "us-east-1"},
                                                    {"useSSL", false},
                                                    {"secretKey", "minio-secret"}}},
                                         RoundTrip{"azure",
                                                   AzureFields::type,
                                                   {{"azure_storageAccount", "acct"}, {"azure_container", "box"}},
                                                   "?sv=2022&sig=abc",
                                                   {{"type", "azure"},
                                                    {"azure_storageAccount", "acct"},
                                                    {"azure_container", "box"},
                                                    {"azure_sasToken", "?sv=2022&sig=abc"}}},
                                         RoundTrip{"b2",
                                                   B2Fields::type,
                                                   {{"b2_accountId", "acc"},
                                                    {"b2_bucketId", "bid"},
                                                    {"b2_bucketName", "bn"},
                                                    {"b2_alias", "d.net"}},
                                                   "b2-app-key",
                                                   {{"type", "b2"},
                                                    {"b2_accountId", "acc"},
                                                    {"b2_bucketId", "bid"},
                                                    {"b2_bucketName", "bn"},
                                                    {"customDomain", "d.net"},
                                                    {"b2_appId", "b2-app-key"}}},
                                         RoundTrip{"rackspace",
                                                   RackspaceFields::type,
                                                   {{"rackspace_container", "c"},
                                                    {"rackspace_username", "u"},
                                                    {"rackspace_region", "LON"},
                                                    {"rackspace_ssl", true},
                                                    {"rackspace_alias", "r.net"}},
                                                   "api-key",
                                                   {{"type", "cf"},
                                                    {"container", "c"},
                                                    {"username", "u"},
                                                    {"region", "LON"},
                                                    {"useSSL", true},
                                                    {"customDomain", "r.net"},
                                                    {"apiKey", "api-key"}}}),
                         [](const testing::TestParamInfo<RoundTrip> &info) { return std::string(info.param.name); });

// Servers that answer only path-style or Signature Version 2 requests keep working after the import.
INSTANTIATE_TEST_SUITE_P(CompatibleS3Flags, ExchangeRoundTripTest,
                         testing::Values(RoundTrip{"customs3WithFlags",
                                                   S3Fields::compatibleType,
                                                   {{"customs3_server", "minio.local:9000"},
                                                    {"s3_bucket", "b"},
                                                    {"s3_access_key", "k"},
                                                    {"s3_ssl", false},
                                                    {"s3_pathStyle", true},
                                                    {"s3_v2", true}},
                                                   "minio-secret",
                                                   {{"type", "customs3"},
                                                    {"customs3_server", "minio.local:9000"},
                                                    {"bucket", "b"},
                                                    {"accessKey", "k"},
                                                    {"useSSL", false},
                                                    {"s3_pathStyle", true},
                                                    {"s3_v2", true},
                                                    {"secretKey", "minio-secret"}}}),
                         [](const testing::TestParamInfo<RoundTrip> &info) { return std::string(info.param.name); });

TEST_F(ConnectionExchangeTest, driveAndProductCloudAreRefusedWithoutASheet)
{
    for (const QString &type : {GoogleDriveFields::type, FWCloudFields::type}) {
        storeConnection(type, "Cloud " + type, 1);
        selectRow("Cloud " + type);
        click("exportConnectionButton");
        EXPECT_FALSE(find<QDialog>("exportPanel")->isVisible());
    }
    ASSERT_TRUE(waitForAlerts(2));
    ASSERT_EQ(alerts().size(), 2);
    EXPECT_EQ(alerts().at(0).message, ConnectionExport::refusal(GoogleDriveFields::type)->title);
    EXPECT_EQ(alerts().at(0).informativeText, ConnectionExport::refusal(GoogleDriveFields::type)->message);
    EXPECT_EQ(alerts().at(1).message, ConnectionExport::refusal(FWCloudFields::type)->title);
    EXPECT_EQ(visibleDialog("exportSavePanel"), nullptr);
}

// The message is long: beside the folder box, in the place of its label, it left the box a sliver.
TEST_F(ConnectionExchangeTest, theImportDialogShowsItsMessageWholeAboveAFolderBoxOfFullWidth)
{
    click("importConnectionButton");
    QFileDialog *dialog = openPanel();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    const auto *message = dialog->findChild<QLabel *>("message");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), "Select the .ferrywingconnection file you want to import in the next step");
    EXPECT_TRUE(message->isVisible());
    EXPECT_GE(message->width(), std::min(message->sizeHint().width(), dialog->width() / 2))
        << "the message shows whole, wrapped where it must";
    const auto *folders = dialog->findChild<QWidget *>("lookInCombo");
    ASSERT_NE(folders, nullptr);
    EXPECT_GE(folders->width(), dialog->width() / 3);
    const QRect messageArea(message->mapTo(dialog, QPoint(0, 0)), message->size());
    const QRect folderArea(folders->mapTo(dialog, QPoint(0, 0)), folders->size());
    EXPECT_LE(messageArea.bottom(), folderArea.top()) << "the message stands above the dialog's rows";
    EXPECT_NE(dialog->labelText(QFileDialog::LookIn), message->text());
    dialog->reject();
}

TEST_F(ConnectionExchangeTest, anEmptyPassphraseKeepsEitherSheetOpen)
{
    const QString key = storeConnection(Type::scp, "Own server", 1, {{"hostname", "h"}});
    selectRow("Own server");
    exportSelected(QString());
    EXPECT_TRUE(find<QDialog>("exportPanel")->isVisible());
    EXPECT_FALSE(QFile::exists(exportPath(key)));
    find<QDialog>("exportPanel")->reject();

    exportTo(passphrase, exportPath(key), exportPath(key));
    click("importConnectionButton");
    QFileDialog *dialog = openPanel();
    ASSERT_NE(dialog, nullptr);
    typeInto(dialog, exportPath(key));
    click("importAction");
    QApplication::processEvents();
    EXPECT_TRUE(find<QDialog>("importPanel")->isVisible());
    EXPECT_TRUE(waitForAlerts(3));
    EXPECT_EQ(alertTitles(), QStringList({"You have to enter an encryption key", "The connection has been exported",
                                          "You have to enter an encryption key"}));
}

// Return in the passphrase confirms, as the sheet's default button does. The file carries the SSH connection's
// private key: the export says so, and the import keeps the key as a private file of the program's own, which the
// connection then signs in with and which goes when the connection is deleted.
TEST_F(ConnectionExchangeTest, returnConfirmsEitherSheetAndTheCarriedKeyIsKeptForTheConnection)
{
    const QString privateKey = QDir::homePath() + "/id_ed25519";
    const QByteArray keyText = "-----BEGIN OPENSSH PRIVATE KEY-----\n";
    ASSERT_TRUE(TestFiles::write(privateKey, keyText));
    const QString key = storeConnection(Type::scp, "Key server", 1,
                                        {{"hostname", "h.example.net"}, {"privateKeyBookmark", privateKey.toUtf8()}});
    selectRow("Key server");
    click("exportConnectionButton");
    auto *exportPanel = find<QDialog>("exportPanel");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(exportPanel));
    type("exportPassphrase", passphrase);
    QTest::keyClick(find<QLineEdit>("exportPassphrase"), Qt::Key_Return);
    EXPECT_FALSE(exportPanel->isVisible());
    ASSERT_NE(visibleDialog("exportSavePanel"), nullptr) << "Return cancelled the export";
    saveExportAs(exportPath(key), exportPath(key));
    ASSERT_TRUE(waitForAlerts(1));
    EXPECT_EQ(alerts().last().message, "The connection has been exported");
    EXPECT_TRUE(alerts().last().informativeText.endsWith(
        "The file holds the connection's private SSH key, protected only by the passphrase you just chose: whoever "
        "has the file and the passphrase can sign in to the server with it. Keep the file as safe as the key itself, "
        "and send the passphrase another way."))
        << alerts().last().informativeText.toStdString();

    ASSERT_TRUE(ConnectionRecords(delegate.connectionStore()).deleteConnection(key) || stored(key).isEmpty());
    click("importConnectionButton");
    QFileDialog *dialog = openPanel();
    ASSERT_NE(dialog, nullptr);
    typeInto(dialog, exportPath(key));
    auto *importPanel = find<QDialog>("importPanel");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(importPanel));
    type("importPassphrase", passphrase);
    QTest::keyClick(find<QLineEdit>("importPassphrase"), Qt::Key_Return);
    EXPECT_FALSE(importPanel->isVisible());
    EXPECT_EQ(stored(key).value("hostname"), "h.example.net") << "Return cancelled the import";
    const QString folder = FileLocations::applicationSupportDirectory() + "keys";
    const QString kept = QString::fromUtf8(stored(key).value("privateKeyBookmark").toByteArray());
    EXPECT_EQ(kept, folder + "/" + key);
    EXPECT_FALSE(stored(key).contains("publicKeyBookmark")) << "the file carried no public key";
    QFile keptFile(kept);
    ASSERT_TRUE(keptFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(keptFile.readAll(), keyText);
    EXPECT_EQ(TestFiles::mode(kept), 0600u);
    EXPECT_EQ(TestFiles::mode(folder), 0700u);
    QApplication::processEvents();
    EXPECT_EQ(alertTitles(), QStringList{"The connection has been exported"}) << "the import has nothing to ask";

    ConnectionRecords(delegate.connectionStore()).deleteConnection(key);
    EXPECT_FALSE(QFile::exists(kept)) << "the copy of the key goes with its connection";
    EXPECT_TRUE(QFile::exists(privateKey)) << "the key the user chose is not the program's";
    QFile::remove(exportPath(key));
    QFile::remove(privateKey);
}

// The program's temporary folder goes when it quits: the file is saved where the user chose, for good.
TEST_F(ConnectionExchangeTest, anExportIsSavedWhereTheUserChooses)
{
    const QString key = storeConnection(Type::scp, "Own server", 1, {{"hostname", "h.example.net"}});
    selectRow("Own server");
    const QString documents = QDir::homePath() + "/Documents";
    const struct
    {
        const char *what;
        bool hasDocuments;
        QString typed;  // relative to the folder offered
        QString saved;
        QString phrase;
    } cases[] = {
        {"offered name, Documents", true, key + ".ferrywingconnection", documents + "/" + key + ".ferrywingconnection",
         "first phrase"},
        {"the same again replaces it", true, key + ".ferrywingconnection",
         documents + "/" + key + ".ferrywingconnection", "second phrase"},
        {"own name, no Documents", false, "For Ann", QDir::homePath() + "/For Ann.ferrywingconnection", passphrase},
    };
    for (const auto &c : cases) {
        if (c.hasDocuments)
            QDir().mkpath(documents);
        else
            QDir(documents).removeRecursively();
        const QString offered = (c.hasDocuments ? documents : QDir::homePath()) + "/" + key + ".ferrywingconnection";
        const qsizetype alertsBefore = alerts().size();
        exportTo(c.phrase, offered, QFileInfo(offered).absolutePath() + "/" + c.typed);

        EXPECT_EQ(TestFiles::mode(c.saved), 0600u) << c.what;
        EXPECT_FALSE(c.saved.startsWith(FileLocations::temporaryDirectory())) << c.what;
        QFile file(c.saved);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.what;
        const std::optional<QVariantMap> exported = ConnectionExportFile::decode(file.readAll(), c.phrase);
        ASSERT_TRUE(exported.has_value()) << c.what;
        EXPECT_EQ(exported->value("hostname"), "h.example.net") << c.what;
        ASSERT_TRUE(waitForAlerts(alertsBefore + 1)) << c.what;
        ASSERT_EQ(alerts().size(), alertsBefore + 1) << c.what << " asks nothing before replacing";
        EXPECT_EQ(alerts().last().message, "The connection has been exported") << c.what;
        EXPECT_TRUE(alerts().last().informativeText.endsWith(c.saved)) << c.what;
        EXPECT_TRUE(QDir(QFileInfo(c.saved).absolutePath())
                        .entryList(QDir::Files | QDir::Hidden, QDir::Name)
                        .filter(".ferrywingconnection.")
                        .isEmpty())
            << c.what << ": no temporary file is left behind";
    }
    QDir(documents).removeRecursively();
    QFile::remove(QDir::homePath() + "/For Ann.ferrywingconnection");
}

// Another account can plant a link under the offered name in a shared folder, pointing at one of the user's files.
TEST_F(ConnectionExchangeTest, anExportOntoAPlantedLinkLeavesItsTargetAlone)
{
    const QString key = storeConnection(Type::scp, "Own server", 1, {{"hostname", "h.example.net"}});
    selectRow("Own server");
    const QString bashrc = QDir::homePath() + "/.bashrc";
    ASSERT_TRUE(PrivateFiles::write(bashrc, "export EDITOR=vi\n"));
    const QString offered = exportPath(key);
    ASSERT_TRUE(QFile::link(bashrc, offered));

    exportTo(passphrase, offered, offered);
    ASSERT_TRUE(waitForAlerts(1));
    EXPECT_EQ(alertTitles(), QStringList{"The connection has been exported"});
    QFile target(bashrc);
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    EXPECT_EQ(target.readAll(), "export EDITOR=vi\n");
    EXPECT_FALSE(QFileInfo(offered).isSymLink());
    EXPECT_EQ(TestFiles::mode(offered), 0600u);
    QFile file(offered);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ConnectionExportFile::decode(file.readAll(), passphrase).has_value());
    QFile::remove(offered);
    QFile::remove(bashrc);
}

TEST_F(ConnectionExchangeTest, anExportThatCannotBeWrittenSaysSo)
{
    const QString key = storeConnection(Type::scp, "Own server", 1, {{"hostname", "h"}});
    ConnectionRecords records(delegate.connectionStore());
    ConnectionExchange exchange(records);
    EXPECT_FALSE(exchange.exportConnection(records.connection(key), passphrase, QDir::homePath() + "/missing/x"));
    ASSERT_TRUE(waitForAlerts(1));
    ASSERT_EQ(alerts().size(), 1);
    EXPECT_EQ(alerts().first().message, "The connection could not be exported.");
    EXPECT_FALSE(QFile::exists(QDir::homePath() + "/missing"));
}

struct BadImport
{
    const char *name;
    std::function<QByteArray()> file;
    QString passphrase;
    QString alert;
    QString detail{};  // the alert's informative text
};

class ExchangeBadImportTest : public ConnectionExchangeTest, public testing::WithParamInterface<BadImport>
{
};

// The file's connection would replace the stored one of the same key; a bad file must leave it as it is.
TEST_P(ExchangeBadImportTest, changesNothing)
{
    const BadImport &c = GetParam();
    storeConnection(Type::scp, "Own server", 1, {{"hostname", "kept.example.net"}});
    const QVariantMap before = delegate.connectionStore().getConnections();
    const QString path = QDir::homePath() + "/bad.ferrywingconnection";
    ASSERT_TRUE(TestFiles::write(path, c.file()));
    importFile(path, c.passphrase);
    EXPECT_TRUE(waitForAlerts(1));
    EXPECT_EQ(delegate.connectionStore().getConnections(), before);
    EXPECT_EQ(alertTitles(), QStringList{c.alert});
    EXPECT_EQ(alerts().value(0).informativeText, c.detail);
    QFile::remove(path);
}

QByteArray fileOf(const QVariantMap &dictionary)
{
    return ConnectionExportFile::encode(dictionary, passphrase);
}

// A sound file of a new connection whose archive also holds lists that share their children, 2^20 values in a few
// hundred bytes.
QByteArray fileWithSharedLists()
{
    QTemporaryDir folder;
    const QString path = folder.filePath("archive.bplist");
    const QString archive =
        "{'$version': 100000, '$archiver': 'NSKeyedArchiver', '$top': {'root': UID(1)}, '$objects': ['$null', "
        "{'$class': UID(2), 'NS.keys': [UID(3), UID(4), UID(5)], 'NS.objects': [UID(6), UID(7), UID(8)]}, "
        "{'$classname': 'NSDictionary', '$classes': ['NSDictionary', 'NSObject']}, "
        "'name', 'version', 'type', 'Shared lists', 2, 'scp', shared(20)]}";
    if (!PlistReference::run({"write-plist", path, archive}).isEmpty())
        return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? ConnectionExportFile::encodeArchive(file.readAll(), passphrase) : QByteArray();
}

// A file naming as its key path what the lambda puts under "~/key".
QByteArray fileWithKeyPathTo(const std::function<bool(const QByteArray &)> &make)
{
    const QByteArray path = QFile::encodeName(QDir::homePath() + "/key");
    ::unlink(path.constData());
    ::rmdir(path.constData());
    if (!make(path))
        return {};
    return fileOf({{"name", "New"}, {"version", 2}, {"type", "scp"}, {"keyPath", " ~/key "}});
}

QString keyPathRefusal(const char *kind)
{
    return QStringLiteral(R"(The field "keyPath" names ~/key, which is %1, not a regular file.)").arg(kind);
}

const QString importRefused = QStringLiteral("The connection could not be imported.");
const QString importFailed = QStringLiteral(
    "The connection could not be imported. Please make sure the passphrase is correct and contact the support if the "
    "problem persists.");

INSTANTIATE_TEST_SUITE_P(
    Files, ExchangeBadImportTest,
    testing::Values(
        BadImport{"wrongPassphrase", [] { return fileOf({{"name", "New"}, {"version", 2}}); }, "four words",
                  importFailed},
        BadImport{"damaged", [] { return fileOf({{"name", "New"}, {"version", 2}}).left(32) + QByteArray(16, 'x'); },
                  passphrase, importFailed},
        BadImport{"emptyDictionary", [] { return fileOf({}); }, passphrase, importFailed},
        BadImport{"sharedLists", &fileWithSharedLists, passphrase, importFailed},
        BadImport{"versionOne", [] { return fileOf({{"name", "Old"}, {"version", 1}}); }, passphrase,
                  "This connection has been exported with an older version of Ferrywing for Mac and is not compatible "
                  "with this version of Ferrywing for Linux."},
        BadImport{"dictionaryAsName",
                  [] { return fileOf({{"name", QVariantMap{{"first", "a"}}}, {"version", 2}, {"type", "scp"}}); },
                  passphrase, importRefused, R"(The field "name" holds a dictionary where text belongs.)"},
        BadImport{"arrayAsHostName",
                  [] {
                      return fileOf({{"name", "New"}, {"version", 2}, {"type", "scp"},
                                     {"hostname", QVariantList{"a.example", "b.example"}}});
                  },
                  passphrase, importRefused, R"(The field "hostname" holds an array where text belongs.)"},
        BadImport{"fieldOf256KB",
                  [] {
                      return fileOf({{"name", "New"}, {"version", 2}, {"type", "scp"},
                                     {"privateKey", QString(256 * 1024, 'k')}});
                  },
                  passphrase, importRefused, "The file is too large: connection files hold at most 256 KB."}),
    [](const testing::TestParamInfo<BadImport> &info) { return std::string(info.param.name); });

// A key path that leads to anything but a file: an upload would wait on it or read it forever.
INSTANTIATE_TEST_SUITE_P(
    KeyPaths, ExchangeBadImportTest,
    testing::Values(
        BadImport{"keyPathOfAFifo",
                  [] { return fileWithKeyPathTo([](const QByteArray &path) { return ::mkfifo(path, 0600) == 0; }); },
                  passphrase, importRefused, keyPathRefusal("a FIFO")},
        BadImport{"keyPathOfALinkToADevice",
                  [] {
                      return fileWithKeyPathTo(
                          [](const QByteArray &path) { return ::symlink("/dev/urandom", path) == 0; });
                  },
                  passphrase, importRefused, keyPathRefusal("a device")},
        BadImport{"keyPathOfAFolder",
                  [] { return fileWithKeyPathTo([](const QByteArray &path) { return ::mkdir(path, 0700) == 0; }); },
                  passphrase, importRefused, keyPathRefusal("a directory")},
        BadImport{"keyPathOfZeros",
                  [] {
                      return fileOf({{"name", "New"}, {"version", 2}, {"type", "scp"}, {"keyPath", "/dev/zero"}});
                  },
                  passphrase, importRefused,
                  R"(The field "keyPath" names /dev/zero, which is a device, not a regular file.)"}),
    [](const testing::TestParamInfo<BadImport> &info) { return std::string(info.param.name); });

TEST_F(ConnectionExchangeTest, aNameAnotherConnectionBearsGetsANumber)
{
    storeConnection(Type::scp, "Own server", 1, {{"hostname", "kept.example.net"}});
    const QString key = QStringLiteral("0C5D2B7E-9A41-4F7B-8E3C-2D1F6A9B4C70");
    const QString path = QDir::homePath() + "/same-name.ferrywingconnection";
    ASSERT_TRUE(TestFiles::write(
        path,
        ConnectionExportFile::encode(
            {{"name", "Own server"}, {"version", 2}, {"type", "scp"}, {"key", key}, {"hostname", "new.example.net"}},
            passphrase)));
    importFile(path, passphrase);
    EXPECT_EQ(stored(key).value("name"), "Own server (2)");
    alertAnswer = 0;  // Replace
    importFile(path, passphrase);
    EXPECT_TRUE(waitForAlerts(1));
    EXPECT_EQ(stored(key).value("name"), "Own server (2)") << "the connection replaced does not count itself";
    EXPECT_EQ(rowNames(), (QStringList{"Own server", "Own server (2)"}));
    QFile::remove(path);
}

TEST_F(ConnectionExchangeTest, aFileForAStoredConnectionAsksBeforeReplacingIt)
{
    const QString key = storeConnection(Type::scp, "Own server", 1,
                                        {{"hostname", "old.example.net"}, {"shortcutData", QByteArray("keys")}});
    const QString path = QDir::homePath() + "/same-key.ferrywingconnection";
    ASSERT_TRUE(TestFiles::write(path, ConnectionExportFile::encode({{"name", "Moved server"}, {"version", 2},
                                                                     {"type", "scp"}, {"key", key},
                                                                     {"hostname", "new.example.net"}},
                                                                    passphrase)));
    alertAnswer = 1;  // Cancel
    importFile(path, passphrase);
    EXPECT_TRUE(waitForAlerts(1));
    EXPECT_EQ(stored(key).value("hostname"), "old.example.net");
    ASSERT_EQ(alerts().size(), 1);
    EXPECT_EQ(alerts().first().message, "A connection with the same key exists already (Own server).");
    EXPECT_EQ(alerts().first().buttons, QStringList({"Replace", "Cancel"}));

    alertAnswer = 0;  // Replace
    importFile(path, passphrase);
    EXPECT_TRUE(waitForAlerts(2));
    const QVariantMap replaced = stored(key);
    EXPECT_EQ(replaced.value("hostname"), "new.example.net");
    EXPECT_EQ(replaced.value("name"), "Moved server");
    EXPECT_FALSE(replaced.contains("shortcutData")) << "the whole record is the file's";
    EXPECT_EQ(rowNames(), QStringList{"Moved server"});
    QFile::remove(path);
}


}
