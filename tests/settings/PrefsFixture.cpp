#include "connectors/azure/AzureFields.h"
#include "connectors/b2/B2Fields.h"
#include "connectors/googledrive/GoogleDriveFields.h"
#include "connectors/s3/S3Fields.h"
#include "core/CoreSettings.h"
#include "tests/settings/PrefsFixture.h"

#include "core/connections/ConnectionFields.h"
#include "core/CoreStrings.h"
#include "core/SecureDefaults.h"
#include "platform/base/Clock.h"
#include "platform/security/InMemoryKeychain.h"
#include "platform/security/Keychain.h"
#include "platform/plist/UserDefaults.h"
#include "settings/sheets/QVConnectionEditPanel.h"
#include "settings/panes/QVConnectionTableImageCellView.h"
#include "settings/sheets/QVConnectionTestPanel.h"
#include "settings/panes/QVSettings_ServerConnectionsDataSource.h"
#include "tests/support/BuildTree.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/upload/FakeTransport.h"
#include "upload/contract/ConnectorRegistry.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include <cstdio>

void PrefsFixture::SetUp()
{
    UploadHost::install(&uploadHost);
    SecureDefaults::shared().setSecret(SecureDefaults::defaultSecret());
    Keychain::shared().setBackend(std::make_unique<InMemoryKeychain>());
    ConnectionStore &store = delegate.connectionStore();
    store.saveConnections({});
    store.setActiveConnection(QString());
    setUploading(false);
    // What the program has built so far; the add buttons of the other types wait for their transports.
    const auto transport = std::make_shared<FakeTransport>();
    namespace Type = ConnectionFields::Type;
    for (const QString &type : {Type::scp, S3Fields::amazonType, S3Fields::compatibleType, B2Fields::type,
                                AzureFields::type, GoogleDriveFields::type})
        ConnectorRegistry::shared().setTransport(type, transport);
    Alert::setPresenter([this](const AlertRequest &alert) {
        QMutexLocker lock(&m_mutex);
        m_alerts << alert;
        return alertAnswer;
    });
    openWindow();
}

void PrefsFixture::TearDown()
{
    window.reset();
    UploadHost::install(nullptr);
    Alert::setPresenter({});
    Clock::setNowForTesting({});
}

void PrefsFixture::openWindow()
{
    window.reset();
    const auto testConnection = [this](const QString &key) {
        if (tester)
            tester(key);
    };
    window = std::make_unique<QVSettingsViewController>(delegate.connectionStore(), delegate, delegate.syncDriver(),
                                                        testConnection);
    window->showSection("connections");
    window->show();
}

QVSettings_ServerViewController &PrefsFixture::server() const
{
    return *window->serverViewController();
}

QVSettings_ServerConnectionsDataSource &PrefsFixture::list() const
{
    return *server().connectionDelegate();
}

QVConnectionEditPanel &PrefsFixture::editPanel() const
{
    return *window->findChild<QVConnectionEditPanel *>();
}

QVConnectionTestPanel &PrefsFixture::testPanel() const
{
    return *window->findChild<QVConnectionTestPanel *>();
}

// The pane takes no input while the keyring answers; a user waits for it too.
bool PrefsFixture::waitUntilEnabled(const QWidget *widget)
{
    return QTest::qWaitFor([widget] { return widget->isEnabled(); }, 5000);
}

void PrefsFixture::click(const char *name) const
{
    QAbstractButton *button = find<QAbstractButton>(name);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(waitUntilEnabled(button)) << name;
    button->click();
    // Some buttons do their work after the click's own event has returned, or once the keyring has answered, as they
    // do for a user.
    QCoreApplication::processEvents();
    EXPECT_TRUE(TestEnvironment::waitForKeyring());
}

void PrefsFixture::type(const char *name, const QString &text) const
{
    QLineEdit *edit = find<QLineEdit>(name);
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(waitUntilEnabled(edit)) << name;
    edit->clear();
    QTest::keyClicks(edit, text);
}

void PrefsFixture::typeInto(QFileDialog *dialog, const QString &path)
{
    auto *name = dialog->findChild<QLineEdit *>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setText(path);
    static_cast<QDialog *>(dialog)->accept();
}

QString PrefsFixture::text(const char *name) const
{
    EXPECT_TRUE(TestEnvironment::waitForKeyring());
    const QLineEdit *edit = find<QLineEdit>(name);
    return edit ? edit->text() : QString();
}

QString PrefsFixture::storeConnection(const QString &type, const QString &name, int minute, const QVariantMap &fields)
{
    ConnectionStore &store = delegate.connectionStore();
    const QString key = ConnectionStore::UUIDString();
    QVariantMap record = fields;
    record.insert(CoreStrings::key, key);
    record.insert(CoreStrings::name, name);
    record.insert(CoreStrings::uploadMethod, type);
    record.insert(CoreStrings::created, QDateTime(QDate(2024, 5, 1), QTime(12, minute), Qt::UTC));
    QVariantMap connections = store.getConnections();
    connections.insert(key, record);
    store.saveConnections(connections);
    list().reloadData();
    return key;
}

QVariantMap PrefsFixture::stored(const QString &key)
{
    // A save stores the record once the keyring has taken its secret.
    EXPECT_TRUE(TestEnvironment::waitForKeyring());
    return delegate.connectionStore().getConnectionWithKey(key);
}

QStringList PrefsFixture::rowNames() const
{
    QStringList names;
    const QListWidget *table = find<QListWidget>("tableView");
    for (int row = 0; row < table->count(); ++row)
        names << static_cast<QVConnectionTableImageCellView *>(table->itemWidget(table->item(row)))->name();
    return names;
}

QStringList PrefsFixture::markedRows() const
{
    QStringList names;
    const QListWidget *table = find<QListWidget>("tableView");
    for (int row = 0; row < table->count(); ++row) {
        const auto *view = static_cast<QVConnectionTableImageCellView *>(table->itemWidget(table->item(row)));
        if (view->isMarkedActive())
            names << view->name();
    }
    return names;
}

QList<AlertRequest> PrefsFixture::alerts() const
{
    QCoreApplication::processEvents();
    QMutexLocker lock(&m_mutex);
    return m_alerts;
}

testing::AssertionResult PrefsFixture::waitForAlerts(qsizetype count) const
{
    if (!QTest::qWaitFor([this, count] { return alerts().size() >= count; }, 5000))
        return testing::AssertionFailure() << alerts().size() << " alerts instead of " << count;
    // The answer to the last one.
    QCoreApplication::processEvents();
    return testing::AssertionSuccess();
}

void PrefsFixture::setUploading(bool uploading)
{
    UserDefaults::standard().setObject(CoreSettings::isUploading.key, uploading);
}

void PrefsFixture::saveScreenshot(QWidget *widget, const QString &name)
{
    QApplication::processEvents();
    const QString folder = BuildTree::testOutput();
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    EXPECT_TRUE(widget->grab().save(path)) << path.toStdString();
    std::printf("screenshot: %s\n", qPrintable(path));
}
