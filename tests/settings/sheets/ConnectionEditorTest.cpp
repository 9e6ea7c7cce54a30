#include "tests/settings/PrefsFixture.h"

#include "connectors/s3/S3Form.h"
#include "platform/security/Keychain.h"
#include "platform/base/NotificationCenter.h"
#include "settings/sheets/QVConnectionEditPanel.h"
#include "settings/sheets/QVConnectionTestPanel.h"
#include "settings/panes/QVSettings_ServerConnectionsDataSource.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestFiles.h"
#include "tests/support/UnavailableKeychain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

namespace {

using ConnectionEditorTest = PrefsFixture;
using Fields = QList<QPair<const char *, QString>>;

QString scpSecret(const QString &key)
{
    EXPECT_TRUE(TestEnvironment::waitForKeyring());
    return Keychain::shared().password("Ferrywing", QString("connection-%1-scp").arg(key)).secret;
}

TEST_F(ConnectionEditorTest, anSshConnectionAddedThroughTheEditorIsStoredWithItsSecretAndKeyFile)
{
    const QString sshFolder = TestEnvironment::home() + "/.ssh";
    const QString keyFile = sshFolder + "/id_ferrywing";
    ASSERT_TRUE(TestFiles::write(keyFile, "-----BEGIN OPENSSH PRIVATE KEY-----\n"));

    click("scpButton");
    ASSERT_TRUE(editPanel().isVisible());
    EXPECT_TRUE(find("scpView")->isVisible());
    type("hostname", "127.0.0.1:2222");
    type("username", "deploy");
    type("password", "pass phrase with spaces ");
    type("savePath", "~/www");
    type("url", "files.example.com/up");

    click("privateKey");
    auto *chooser = find<QFileDialog>("keyFilePanel");
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->windowTitle(), "Select Private Key");
    EXPECT_EQ(chooser->directory().absolutePath(), QDir(sshFolder).absolutePath());
    EXPECT_TRUE(chooser->filter().testFlag(QDir::Hidden));
    typeInto(chooser, keyFile);
    EXPECT_EQ(find<QPushButton>("privateKey")->text(), "id_ferrywing");
    EXPECT_EQ(find<QPushButton>("publicKey")->text(), "Public key..");
    saveScreenshot(&editPanel(), "connection-editor-ssh");

    click("closeEditConnection");

    EXPECT_FALSE(editPanel().isVisible());
    EXPECT_TRUE(alerts().isEmpty());
    const QString connectionKey = list().connectionAt(0).value("key").toString();
    const QVariantMap record = stored(connectionKey);
    EXPECT_EQ(record.value("uploadMethod").toString(), "scp");
    EXPECT_EQ(record.value("name").toString(), "deploy@127.0.0.1:2222");
    EXPECT_EQ(record.value("hostname").toString(), "127.0.0.1:2222");
    EXPECT_EQ(record.value("username").toString(), "deploy");
    EXPECT_EQ(record.value("savePath").toString(), "/home/deploy/www");
    EXPECT_EQ(record.value("url").toString(), "http://files.example.com/up");
    EXPECT_EQ(record.value("privateKeyBookmark").toByteArray(), keyFile.toUtf8());
    EXPECT_FALSE(record.contains("publicKeyBookmark"));
    EXPECT_FALSE(record.contains("password")) << "secrets stay out of the record";
    EXPECT_EQ(scpSecret(connectionKey), "pass phrase with spaces ");
    EXPECT_EQ(rowNames(), QStringList{"deploy@127.0.0.1:2222"});

    server().editConnection();
    EXPECT_EQ(text("password"), "pass phrase with spaces ");
    EXPECT_EQ(text("savePath"), "/home/deploy/www");
    click("privateDeleteButton");
    EXPECT_FALSE(stored(connectionKey).contains("privateKeyBookmark"));
    EXPECT_EQ(find<QPushButton>("privateKey")->text(), "Private key..");
}

// Return in a field does what Done does; a second connection to the same account gets a name of its own.
TEST_F(ConnectionEditorTest, returnInAFieldSavesAndConnectionsToOneAccountGetNamesOfTheirOwn)
{
    for (int i = 0; i < 2; ++i) {
        click("scpButton");
        ASSERT_TRUE(editPanel().isVisible());
        type("hostname", "127.0.0.1:2222");
        type("username", "deploy");
        type("savePath", "/srv/www");
        type("url", "files.example.com");
        QTest::keyClick(find<QLineEdit>("url"), Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !editPanel().isVisible(); })) << "Return did not save";
    }
    EXPECT_TRUE(alerts().isEmpty());
    QStringList names = rowNames();
    names.sort();
    EXPECT_EQ(names, QStringList({"deploy@127.0.0.1:2222", "deploy@127.0.0.1:2222 (2)"}));
}

TEST_F(ConnectionEditorTest, incompleteFormsShowTheirAlertAndStayOpenUnsaved)
{
    struct Case
    {
        QString type;
        Fields fields;
        const char *button;
        QString title;
        QString message;
    };
    const QString missing = "Required credentials are missing.";
    const Case cases[] = {
        {"scp", {}, "closeEditConnection", missing, "Please enter all required information for SCP over SSH."},
        {"scp", {{"hostname", "h"}, {"username", "u"}, {"savePath", "/p"}}, "saveButton", missing,
         "Please enter all required information for SCP over SSH."},
        {"s3", {{"s3_bucket", "b"}, {"s3_access_key", "a"}}, "closeEditConnection", missing,
         "Please enter all required information for Amazon S3."},
        {"customs3", {{"customS3_bucket", "b"}, {"customS3_privatekey", "k"}, {"customS3_accesskey", "a"}},
         "testConnection", missing, "Please enter all required information for this connection."},
        {"rackspace", {{"rackspace_username", "u"}}, "closeEditConnection", missing,
         "Please enter all required information for Rackspace Cloud Files."},
        {"b2", {{"b2_appId", "k"}, {"b2_accountId", "a"}, {"b2_bucketName", "n"}}, "saveButton", missing,
         "Please enter all required information for this connection."},
        {"azure", {}, "closeEditConnection", missing, "Please enter all required information for Azure Blob Storage."},
        {"azure", {{"azureStorageAccount", "acct"}, {"azureSas", "sv=2020"}, {"azureContainer", "c"}},
         "closeEditConnection", "The SAS Token is not in the correct format.",
         "Please use a SAS Token starting with ?, no SAS Service URL."},
        {"azure", {{"azureStorageAccount", "https://acct"}, {"azureSas", "?sv=2020"}, {"azureContainer", "c"}},
         "testConnection", "The Storage Account is not in the correct format.",
         "Please enter the Storage Account without any scheme, e.g. https://"},
        {"fwcloud", {}, "closeEditConnection", missing, "Please enter all required information for Ferrywing Cloud."},
    };
    for (const Case &c : cases) {
        const std::string what = (c.type + " " + c.button + " " + c.message).toStdString();
        delegate.connectionStore().saveConnections({});
        openWindow();
        const QString key = list().addConnection(c.type);
        for (const auto &[field, value] : c.fields)
            type(field, value);
        const qsizetype before = alerts().size();

        click(c.button);

        ASSERT_EQ(alerts().size(), before + 1) << what;
        EXPECT_EQ(alerts().last().message, c.title) << what;
        EXPECT_EQ(alerts().last().informativeText, c.message) << what;
        EXPECT_EQ(alerts().last().buttons, QStringList{"OK"}) << what;
        EXPECT_TRUE(editPanel().isVisible()) << what;
        EXPECT_FALSE(testPanel().isVisible()) << what;
        EXPECT_EQ(stored(key).size(), 4) << what;
        EXPECT_EQ(stored(key).value("name").toString(), "New Connection") << what;
    }
}

TEST_F(ConnectionEditorTest, cancellingRemovesOnlyAConnectionJustCreatedAndNeverSaved)
{
    enum class Before {
        Nothing,
        Save,
        RefusedDone,  // Done names the connection, then the keyring refuses its secret
    };
    struct Case
    {
        const char *name;
        bool created;
        Before before;
        bool kept;
    };
    const Case cases[] = {
        {"new, cancelled at once", true, Before::Nothing, false},
        {"new, saved, then cancelled", true, Before::Save, true},
        {"new, its secret refused at Done, then cancelled", true, Before::RefusedDone, false},
        {"existing untouched one, opened and cancelled", false, Before::Nothing, true},
    };
    for (const Case &c : cases) {
        delegate.connectionStore().saveConnections({});
        openWindow();
        QString key;
        if (c.created) {
            key = list().addConnection("scp");
        } else {
            key = storeConnection("scp", "New Connection", 0);
            list().selectRow(0);
            server().editConnection();
        }
        if (c.before != Before::Nothing) {
            for (const auto &[field, value] : Fields{{"hostname", "h"}, {"username", "u"}, {"savePath", "/p"},
                                                     {"url", "https://h/p"}})
                type(field, value);
        }
        if (c.before == Before::Save)
            click("saveButton");
        const qsizetype alertsBefore = alerts().size();
        if (c.before == Before::RefusedDone) {
            const UnavailableKeychainInstalled unavailable;
            click("closeEditConnection");
            ASSERT_TRUE(QTest::qWaitFor([&] { return alerts().size() > alertsBefore; })) << c.name;
            EXPECT_EQ(alerts().last().message, "Unable to store the connection's secret in the keyring.");
            ASSERT_TRUE(editPanel().isVisible()) << c.name;
            EXPECT_EQ(stored(key).value("name"), "u@h") << "Done named the connection before the refused save";
        }
        const qsizetype alertsBeforeCancel = alerts().size();

        click("cancelEditConnection");

        EXPECT_FALSE(editPanel().isVisible()) << c.name;
        EXPECT_EQ(!stored(key).isEmpty(), c.kept) << c.name;
        EXPECT_EQ(alerts().size(), alertsBeforeCancel) << c.name;
    }
}

TEST_F(ConnectionEditorTest, renamingKeepsTheRowAndMakingActiveMovesTheMarker)
{
    const QString first = storeConnection("scp", "first", 0);
    const QString second = storeConnection("s3", "second", 1);
    delegate.connectionStore().setActiveConnection(first);
    list().selectRow(1);

    struct Rename
    {
        QString typed;
        QString stored;
    };
    for (const Rename &rename : {Rename{"Web server", "Web server"}, Rename{"", "Web server"}}) {
        server().renameConnection();
        auto *name = find<QLineEdit>("connectionName");
        ASSERT_TRUE(name->isVisible());
        EXPECT_EQ(name->text(), stored(second).value("name").toString());
        name->setText(rename.typed);
        click("closeRenameConnection");
        EXPECT_EQ(stored(second).value("name").toString(), rename.stored) << rename.typed.toStdString();
        EXPECT_EQ(list().selectedRow(), 1);
    }
    EXPECT_EQ(rowNames(), (QStringList{"first", "Web server"}));

    setUploading(true);
    server().makeDefault();
    ASSERT_EQ(alerts().size(), 1);
    EXPECT_EQ(alerts()[0].message, "Unable to change default connection right now");
    EXPECT_EQ(alerts()[0].informativeText,
              "Ferrywing is currently uploading files. Please wait until all uploads are finished before you try to "
              "change the default connection.");
    EXPECT_EQ(delegate.connectionStore().activeConnectionKey(), first);

    setUploading(false);
    server().makeDefault();
    EXPECT_EQ(delegate.connectionStore().activeConnectionKey(), second);
    EXPECT_EQ(markedRows(), QStringList{"Web server"});
}

TEST_F(ConnectionEditorTest, theFormShowsTheSelectedRecordAndKeepsARegionItDoesNotName)
{
    const QList<ConnectorForm::Choice> &regions = S3Form::regionComboBoxData();
    const QString s3 = storeConnection("s3", "bucket", 0,
                                       {{"s3_bucket", "MyBucket/Sub"}, {"s3_ssl", true}, {"s3_region", regions[6].constant}});
    const QString ssh = storeConnection("scp", "server", 1, {{"hostname", "h"}, {"username", "u"}, {"savePath", "/p"},
                                                             {"url", "https://h/p"}});
    Keychain::shared().setPassword("Ferrywing", QString("connection-%1-s3").arg(s3), "s3 secret");
    Keychain::shared().setPassword("Ferrywing", QString("connection-%1-scp").arg(ssh), "ssh secret");

    list().selectRow(0);
    EXPECT_EQ(text("s3_bucket"), "MyBucket/Sub");
    EXPECT_EQ(text("customS3_bucket"), "MyBucket/Sub");
    EXPECT_EQ(text("s3_secret_key"), "s3 secret");
    EXPECT_TRUE(find<QCheckBox>("s3_ssl")->isChecked());
    EXPECT_EQ(find<QComboBox>("regionComboBox")->currentIndex(), 6);

    list().selectRow(1);
    EXPECT_EQ(text("hostname"), "h");
    EXPECT_EQ(text("password"), "ssh secret");
    EXPECT_EQ(text("s3_bucket"), "");
    EXPECT_FALSE(find<QCheckBox>("s3_ssl")->isChecked());
    EXPECT_EQ(find<QComboBox>("regionComboBox")->currentIndex(), 6) << "no region in the record: the row stays";
    server().editConnection();
    click("saveButton");
    EXPECT_FALSE(stored(ssh).value("s3_ssl").toBool());
    EXPECT_EQ(stored(ssh).value("s3_region").toString(), regions[6].constant);
    click("cancelEditConnection");

    list().selectRow(0);
    NotificationCenter::defaultCenter().post("updateS3RegionForCurrentConnection",
                                             {{"region", regions[9].constant}, {"connection", s3}});
    EXPECT_EQ(stored(s3).value("s3_region").toString(), regions[9].constant);
    EXPECT_EQ(find<QComboBox>("regionComboBox")->currentIndex(), 9);
}

TEST_F(ConnectionEditorTest, aRegionHintReachesOnlyTheConnectionItNames)
{
    const QList<ConnectorForm::Choice> &regions = S3Form::regionComboBoxData();
    const QStringList keys = {storeConnection("s3", "first", 0, {{"s3_region", regions[1].constant}}),
                              storeConnection("s3", "second", 1, {{"s3_region", regions[2].constant}})};
    for (int selected : {0, 1}) {
        for (int hinted : {0, 1}) {
            SCOPED_TRACE(QString("row %1 selected, hint for row %2").arg(selected).arg(hinted).toStdString());
            list().selectRow(selected);
            const QString before = stored(keys[1 - hinted]).value("s3_region").toString();
            const QString region = regions[4 + 2 * selected + hinted].constant;
            NotificationCenter::defaultCenter().post("updateS3RegionForCurrentConnection",
                                                     {{"region", region}, {"connection", keys[hinted]}});
            EXPECT_EQ(stored(keys[hinted]).value("s3_region").toString(), region);
            EXPECT_EQ(stored(keys[1 - hinted]).value("s3_region").toString(), before);
            EXPECT_EQ(list().selectedRow(), selected);
        }
    }
}

TEST_F(ConnectionEditorTest, theTypeTabsChangeTheTypeUnlessAnUploadRuns)
{
    const QString key = storeConnection("scp", "server", 0);
    list().selectRow(0);
    server().editConnection();
    auto *tabs = find<QTabBar>("tabView");
    ASSERT_TRUE(tabs->isVisible());
    EXPECT_EQ(tabs->currentIndex(), 0);

    setUploading(true);
    tabs->setCurrentIndex(2);
    ASSERT_EQ(alerts().size(), 1);
    EXPECT_EQ(alerts()[0].message, "Unable to change provider right now");
    EXPECT_EQ(stored(key).value("uploadMethod").toString(), "scp");
    EXPECT_EQ(tabs->currentIndex(), 0);

    setUploading(false);
    tabs->setCurrentIndex(1);
    EXPECT_EQ(stored(key).value("uploadMethod").toString(), "s3");
    EXPECT_TRUE(find("s3View")->isVisible());
    EXPECT_FALSE(find("scpView")->isVisible());
}

}

namespace {

// A focusable control a page shows, in tab order: its object name, then its row's label or its own text, its
// placeholder and whether it hides what is typed.
QStringList tabOrder(QWidget *window, QWidget *page)
{
    QStringList controls;
    QWidget *widget = window;
    do {
        widget = widget->nextInFocusChain();
        if (!page->isAncestorOf(widget) || !(widget->focusPolicy() & Qt::TabFocus) || !widget->isVisibleTo(window))
            continue;
        QString control = widget->objectName();
        const auto *layout = qobject_cast<QFormLayout *>(page->layout());
        if (const auto *label = qobject_cast<QLabel *>(layout->labelForField(widget)))
            control += " | " + label->text();
        if (const auto *box = qobject_cast<QCheckBox *>(widget))
            control += " | " + box->text();
        if (const auto *combo = qobject_cast<QComboBox *>(widget))
            control += QString(" | %1 rows").arg(combo->count());
        if (const auto *edit = qobject_cast<QLineEdit *>(widget)) {
            if (!edit->placeholderText().isEmpty())
                control += " | " + edit->placeholderText();
            if (edit->echoMode() == QLineEdit::Password)
                control += " | secret";
        }
        controls << control;
    } while (widget != window);
    return controls;
}

}

TEST_F(ConnectionEditorTest, everyTypePageShowsItsControlsInTabOrder)
{
    struct Page
    {
        QString type;
        const char *page;
        QStringList controls;
        bool signsIn = false;
    };
    const QList<Page> pages = {
        {"scp", "scpView",
         {"hostname | Server: | example.com or example.com:2222", "username | Username:",
          "password | Password: | secret", "keyPath | Private key path: | Optional", "privateKey",
          "privateDeleteButton", "publicKey", "publicDeleteButton", "savePath | Remote folder: | /var/www/files",
          "url | URL: | https://example.com/files"}},
        {"s3", "s3View",
         {"s3_bucket | Bucket:", "s3_access_key | Access key ID:", "s3_secret_key | Secret access key: | secret",
          "s3_alias | Custom domain: | Optional", "regionComboBox | Region: | 14 rows", "s3_ssl | Use SSL (HTTPS)",
          "s3_reducedRedundancy | Reduced redundancy storage", "s3_pathStyle | Path-style bucket addresses"}},
        {"customs3", "customS3View",
         {"customS3_server | Server: | s3.example.com or s3.example.com:9000", "customS3_bucket | Bucket:",
          "customS3_accesskey | Access key ID:", "customS3_privatekey | Secret access key: | secret",
          "customS3_cname | Custom domain: | Optional", "customS3_ssl | Use SSL (HTTPS)",
          "customS3_v2 | Sign requests with Signature Version 2",
          "customS3_pathStyle | Path-style bucket addresses"}},
        {"rackspace", "rackspaceView",
         {"rackspace_username | Username:", "rackspace_apikey | API key: | secret", "rackspace_container | Container:",
          "rackspace_alias | Custom domain: | Optional", "rackspaceRegionComboBox | Region: | 2 rows",
          "rackspace_ssl | Use SSL (HTTPS) for links"}},
        {"b2", "b2View",
         {"b2_accountId | Account ID:", "b2_appId | Application key: | secret", "b2_bucketId | Bucket ID:",
          "b2_bucketName | Bucket name:", "b2_customDomain | Custom domain: | Optional"}},
        {"azure", "azurePanel",
         {"azureStorageAccount | Storage account: | Account name, without https://",
          "azureSas | SAS token: | ?sv=... | secret", "azureContainer | Container:"}},
        {"drive", "drivePanel", {"driveSignIn"}, true},
        {"fwcloud", "cloudPanel", {"cloudSignIn"}, true},
    };
    for (const Page &p : pages) {
        delegate.connectionStore().saveConnections({});
        openWindow();
        storeConnection(p.type, p.type + " page", 0);
        list().selectRow(0);
        server().editConnection();
        ASSERT_TRUE(editPanel().isVisible()) << p.page;
        QWidget *page = find(p.page);
        ASSERT_TRUE(page->isVisible()) << p.page;
        // The keyring answers a sign-in's read.
        EXPECT_TRUE(TestEnvironment::waitForKeyring());
        EXPECT_EQ(tabOrder(&editPanel(), page), p.controls) << p.page;
        EXPECT_EQ(find("saveButton")->isVisible(), !p.signsIn) << p.page;
        EXPECT_EQ(find("testConnection")->isVisible(), !p.signsIn) << p.page;
        saveScreenshot(&editPanel(), "connection-editor-page-" + p.type);
        editPanel().closeSheet();
    }
}

namespace {

QString typedText(QVConnectionEditPanel &panel, const char *name)
{
    return panel.findChild<QLineEdit *>(QString::fromLatin1(name))->text();
}

}

// A look at another type's page loses nothing typed, on a new connection as on a stored one, until the sheet is
// saved or cancelled.
TEST_F(ConnectionEditorTest, switchingTypeTabsKeepsWhatWasTypedOnEachPage)
{
    for (const bool created : {true, false}) {
        delegate.connectionStore().saveConnections({});
        openWindow();
        if (created) {
            click("scpButton");
        } else {
            storeConnection("scp", "server", 0, {{"hostname", "stored.example"}, {"username", "stored"}});
            list().selectRow(0);
            server().editConnection();
        }
        ASSERT_TRUE(editPanel().isVisible());
        const QString key = server().getSelectedConnection().key();
        auto *tabs = find<QTabBar>("tabView");
        type("hostname", "typed.example:2222");
        type("password", "typed secret");
        tabs->setCurrentIndex(1);
        ASSERT_TRUE(find("s3View")->isVisible());
        type("s3_bucket", "typed-bucket");
        tabs->setCurrentIndex(0);
        ASSERT_TRUE(find("scpView")->isVisible());
        EXPECT_EQ(typedText(editPanel(), "hostname"), "typed.example:2222") << "created: " << created;
        EXPECT_EQ(typedText(editPanel(), "password"), "typed secret") << "created: " << created;
        if (!created) {
            EXPECT_EQ(typedText(editPanel(), "username"), "stored");
        }
        tabs->setCurrentIndex(1);
        EXPECT_EQ(typedText(editPanel(), "s3_bucket"), "typed-bucket") << "created: " << created;
        saveScreenshot(&editPanel(), created ? "connection-editor-after-tab-switch" : "connection-editor-stored-tab-switch");
        tabs->setCurrentIndex(0);

        type("username", "deploy");
        type("savePath", "/srv/www");
        type("url", "https://files.example");
        click("closeEditConnection");
        EXPECT_FALSE(editPanel().isVisible());
        EXPECT_EQ(stored(key).value("hostname").toString(), "typed.example:2222") << "created: " << created;
        EXPECT_EQ(stored(key).value("uploadMethod").toString(), "scp");
        EXPECT_EQ(scpSecret(key), "typed secret");
    }
}

TEST_F(ConnectionEditorTest, aNewEditorTakesTypingInItsFirstField)
{
    for (const char *button : {"scpButton", "s3Button", "backblazeButton"}) {
        delegate.connectionStore().saveConnections({});
        openWindow();
        click(button);
        ASSERT_TRUE(editPanel().isVisible()) << button;
        // The focus arrives with the sheet's activation, which a busy machine delivers late.
        ASSERT_TRUE(QTest::qWaitFor([this] { return editPanel().focusWidget() != nullptr; })) << button;
        const QWidget *focused = editPanel().focusWidget();
        ASSERT_NE(focused, nullptr) << button;
        const auto *layout = qobject_cast<QFormLayout *>(focused->parentWidget()->layout());
        ASSERT_NE(layout, nullptr) << focused->objectName().toStdString();
        int row = -1;
        QFormLayout::ItemRole role;
        layout->getWidgetPosition(const_cast<QWidget *>(focused), &row, &role);
        EXPECT_EQ(row, 0) << button << " focuses " << focused->objectName().toStdString();
        EXPECT_TRUE(qobject_cast<const QLineEdit *>(focused)) << focused->objectName().toStdString();
        editPanel().closeSheet();
    }
}
