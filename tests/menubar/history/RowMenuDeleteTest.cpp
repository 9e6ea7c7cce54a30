/*
 * Runs the whole tray program under a virtual X display and deletes uploaded files from B2 and
 * Azure through a history row's context menu, twenty rounds per service. InsideXvfb is the entry
 * from an ordinary run: it starts Xvfb and runs the Services suite inside it, where the marker
 * lets the parameterized tests proceed instead of skipping. The suite set-up maps the services'
 * hosts to local servers, keeps secrets in the Secret Service and launches the program once. Each
 * test saves its own connection and secret, then uploads through the engine, drives the menu with
 * xdotool and waits for the file and the row to be gone.
 */
#include "app/TransportSetUp.h"
#include "app/TrayApplication.h"
#include "connectors/azure/AzureBlobContainer.h"
#include "connectors/azure/AzureFields.h"
#include "connectors/b2/B2Fields.h"
#include "connectors/b2/QVB2Transport.h"
#include "core/connections/ConnectionKeychain.h"
#include "core/connections/ConnectionStore.h"
#include "core/CoreStrings.h"
#include "core/history/HistoryStore.h"
#include "menubar/history/HistoryModel.h"
#include "menubar/history/QVHistoryViewController.h"
#include "platform/network/HttpClient.h"
#include "platform/security/Keychain.h"
#include "platform/security/SecretServiceKeychain.h"
#include "tests/connectors/AzureSas.h"
#include "tests/connectors/FakeB2Server.h"
#include "tests/support/NotificationRecorder.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestPeers.h"
#include "tests/support/VirtualDisplay.h"
#include "upload/contract/ConnectorRegistry.h"
#include "upload/engine/UploadEngine.h"
#include "upload/UploadStrings.h"

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

// The program on a real X server deleting uploads from Backblaze B2 and Azure through a history row's context menu,
// opened and chosen with real mouse and key events (xdotool), against the tests' fake B2 server and Azurite, with the
// secrets in the Secret Service of ./test.sh. The menu's item once did its work inside the menu's own key event and
// waited there for the keyring, and the menu was freed under it.
namespace {

// Every wait allows 30 seconds, since uploads and deletes go through real HTTPS requests and the
// keyring.
constexpr int waitMs = 30000;
constexpr int rounds = 20;
const QString azureContainer = QStringLiteral("row-menu");

// Given to VirtualDisplay to tell the run inside the display from the outer run.
constexpr const char *marker = "FERRYWING_ROW_MENU_XVFB";

QString peer(const char *variable)
{
    return TestEnvironment::peer(variable);
}

QString azureHost()
{
    // The account's host under the public cloud suffix; the suite set-up maps this name to the
    // local port, so TLS still sees it.
    return peer("FW_TEST_AZURE_ACCOUNT") + QLatin1Char('.') + AzureBlobContainer::publicCloudSuffix;
}

QString azureSas()
{
    // A fresh account SAS valid for an hour, made on each call.
    return AzureSas::accountSas(peer("FW_TEST_AZURE_ACCOUNT"), peer("FW_TEST_AZURE_KEY"),
                                QDateTime::currentDateTimeUtc().addSecs(3600));
}

int azureStatus(const QByteArray &method, const QString &path, const QString &query = {})
{
    HttpRequest request;
    request.method = method;
    // The SAS follows the path directly, so it carries its own query start, and any extra query
    // must begin with & as in the container creation.
    request.url = QUrl(QStringLiteral("https://%1/%2%3%4").arg(azureHost(), path, azureSas(), query), QUrl::StrictMode);
    // Pins the storage REST version for these raw requests.
    request.headers.set(QStringLiteral("x-ms-version"), QStringLiteral("2021-08-06"));
    return HttpClient().send(request).statusCode;
}

void xdotool(const QStringList &arguments)
{
    // A failed ASSERT here only returns from this helper; the calling test carries on.
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), arguments), 0) << arguments.join(' ').toStdString();
}

struct Service
{
    const char *name;
    QString type;
    QString deleteTitle;
};

// Lets gtest name a parameter in test output by its name field.
void PrintTo(const Service &service, std::ostream *out)
{
    *out << service.name;
}

class RowMenuDelete : public testing::TestWithParam<Service>, protected NotificationRecorder
{
protected:
    static void SetUpTestSuite()
    {
        // Outside the display nothing is set up, and SetUp skips every test.
        if (!VirtualDisplay::isInside(marker))
            return;
        // Only this test trusts the test CA; the program itself never sets this.
        qputenv("FERRYWING_TEST_CA_FILE", peer("FW_TEST_TLS_CA").toUtf8());
        s_b2 = new FakeB2Server(peer("FW_TEST_TLS_CERT"), peer("FW_TEST_TLS_KEY"), 5 * 1024 * 1024);
        QStringList mappings = s_b2->connectToMappings();
        mappings << QStringLiteral("%1:443:127.0.0.1:%2").arg(azureHost(), peer("FW_TEST_AZURE_PORT"));
        HttpClient::setConnectToForTesting(mappings);
        // Secrets go to the Secret Service here; TearDownTestSuite puts the tests' default
        // backends back.
        Keychain::shared().setBackend(std::make_unique<SecretServiceKeychain>());
        registerConnectors();
        s_tray = new TrayApplication;
        s_tray->launch();
    }
    static void TearDownTestSuite()
    {
        // The program is deleted before the server it talks to, then the host mappings and default
        // backends are restored.
        delete s_tray;
        s_tray = nullptr;
        delete s_b2;
        s_b2 = nullptr;
        HttpClient::setConnectToForTesting({});
        TestEnvironment::installTestBackends();
    }

    void SetUp() override
    {
        if (!VirtualDisplay::isInside(marker))
            GTEST_SKIP() << "runs inside the Xvfb of RowMenuDeleteTest.InsideXvfb";
        ASSERT_TRUE(s_b2->isListening());
        // 201 creates the container, and 409 means an earlier test already made it; both are fine.
        const int created = azureStatus("PUT", azureContainer, "&restype=container");
        ASSERT_TRUE(created == 201 || created == 409) << created;
        // A new key per test keeps each test's connection and keychain entry apart.
        m_key = ConnectionStore::UUIDString();
        saveConnection();
        // Each round expects exactly one history record, so the history starts empty.
        HistoryStore::sharedInstance().clearDatabase();
        startRecording();
    }

    void TearDown() override
    {
        stopRecording();
        // Removes this test's secret so the Secret Service does not keep one entry per run.
        if (!m_key.isEmpty())
            Keychain::shared().deletePassword(ConnectionKeychain::service(), account());
    }

    QString account() const
    {
        // The keychain account depends on the secret kind the connector registry gives for this
        // service type.
        return ConnectionKeychain::account(m_key, ConnectorRegistry::shared().descriptor(GetParam().type).secretKind);
    }

    void saveConnection()
    {
        const bool b2 = GetParam().type == B2Fields::type;
        QVariantMap connection{{CoreStrings::key, m_key},
                               {CoreStrings::name, QString::fromLatin1(GetParam().name)},
                               {CoreStrings::uploadMethod, GetParam().type}};
        if (b2) {
            connection.insert(B2Fields::accountId, FakeB2Server::accountId);
            connection.insert(B2Fields::bucketId, FakeB2Server::bucketId);
            connection.insert(B2Fields::bucketName, FakeB2Server::bucketName);
        } else {
            connection.insert(AzureFields::storageAccount, peer("FW_TEST_AZURE_ACCOUNT"));
            connection.insert(AzureFields::container, azureContainer);
        }
        ConnectionStore &store = s_tray->delegate().connectionStore();
        store.saveConnections({{m_key, connection}});
        store.setActiveConnection(m_key);
        const KeychainResult stored = Keychain::shared().setPassword(ConnectionKeychain::service(), account(),
                                                                     b2 ? FakeB2Server::applicationKey : azureSas());
        ASSERT_TRUE(stored.ok()) << stored.error.toStdString();
    }

    // Uploads one file through the engine and returns its history record.
    QVariantMap upload(const QString &name)
    {
        const QString path = m_files.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("deleted through the row menu\n");
        file.close();
        UploadEngine::create()->upload(path);
        const bool stored =
            QTest::qWaitFor([] { return HistoryStore::sharedInstance().uploadHistory().size() == 1; }, waitMs);
        // On timeout, the first alert the program raised tells why.
        EXPECT_TRUE(stored) << "alerts: " << alerts().size()
                            << (alerts().isEmpty() ? "" : alerts().first().message.toStdString());
        EXPECT_TRUE(QTest::qWaitFor([] { return s_tray->delegate().uploadInProgress().isEmpty(); }, waitMs));
        // record() is optional; an empty map tells the caller the upload did not land.
        return stored ? HistoryStore::sharedInstance().uploadHistory().first().record().value_or(QVariantMap())
                      : QVariantMap();
    }

    bool storedRemotely(const QVariantMap &record) const
    {
        // B2 is checked in the fake server by its stored file name, Azure by fetching the blob at
        // its uploadedTo path.
        if (GetParam().type == B2Fields::type)
            return s_b2->hasFile(record.value(QVB2Transport::fileNameKey).toString());
        return azureStatus("GET", azureContainer + '/' + record.value(UploadStrings::uploadedTo).toString()) == 200;
    }

    static QVHistoryViewController *historyWindow()
    {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            // inherits() matches by class name among all top-level widgets.
            if (window->isVisible() && window->inherits("QVHistoryViewController"))
                return static_cast<QVHistoryViewController *>(window);
        }
        return nullptr;
    }

    static QMenu *openMenu()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            // The row menu is a top-level popup found by object name; null once it closes.
            if (widget->isVisible() && widget->objectName() == "uploadMenu")
                return static_cast<QMenu *>(widget);
        }
        return nullptr;
    }

    // Right-clicks the first row, then picks the delete item: from the keyboard (it is the last item), or with the
    // mouse.
    void deleteThroughTheRowMenu(QVHistoryViewController &history, bool keyboard)
    {
        QListView *rows = history.tableView();
        // Global centre of the first row, where xdotool will right-click.
        const QPoint row = rows->viewport()->mapToGlobal(rows->visualRect(history.model()->index(0, 0)).center());
        // Onto the row from elsewhere, as a hand moves: the round before left the pointer right there.
        xdotool({"mousemove", "0", "0", "sleep", "0.1", "mousemove", QString::number(row.x()), QString::number(row.y()),
                 "sleep", "0.1", "click", "3"});
        ASSERT_TRUE(QTest::qWaitFor([] { return openMenu() != nullptr; }, waitMs)) << "no row menu";
        QMenu *menu = openMenu();
        QAction *remove = menu->findChild<QAction *>("deleteFromServer");
        ASSERT_NE(remove, nullptr);
        EXPECT_EQ(remove->text(), GetParam().deleteTitle);
        // The keys and the pointer reach the menu through the X server once it is on the screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        if (keyboard) {
            // With no item active, Up selects the last item.
            xdotool({"key", "Up", "Return"});
        } else {
            // Global centre of the delete item for the mouse path.
            const QPoint item = menu->mapToGlobal(menu->actionGeometry(remove).center());
            xdotool({"mousemove", QString::number(item.x()), QString::number(item.y()), "click", "1"});
        }
        // The menu closing shows the choice was taken.
        EXPECT_TRUE(QTest::qWaitFor([] { return openMenu() == nullptr; }, waitMs)) << "the menu stayed open";
    }

    static TrayApplication *s_tray;
    static FakeB2Server *s_b2;
    QTemporaryDir m_files;
    QString m_key;
};

TrayApplication *RowMenuDelete::s_tray = nullptr;
FakeB2Server *RowMenuDelete::s_b2 = nullptr;


TEST(RowMenuDeleteTest, InsideXvfb)
{
    // Inside the display this outer test would start another display, so it skips.
    if (VirtualDisplay::isInside(marker))
        GTEST_SKIP() << "already inside Xvfb";
    for (const char *tool : {"Xvfb", "xdotool"}) {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh --test)";
    }
    for (const char *variable : {"FW_TEST_AZURE_PORT", "FW_TEST_TLS_CERT", "FW_TEST_SECRET_SERVICE"})
        SKIP_WITHOUT_PEER(!peer(variable).isEmpty(), QStringLiteral("the peer of %1").arg(variable));
    VirtualDisplay display;
    ASSERT_TRUE(display.start(QSize(1024, 768)));
    // Runs the tests matched by the Services filter inside the display, with the marker set.
    EXPECT_TRUE(display.runsTestsInside("Services/RowMenuDelete.*", marker, 2, 400000));
}

// Each round uploads a file, deletes it through the row menu and waits until the server no longer has it and the
// row has left the history and the window; the program must survive every round.
TEST_P(RowMenuDelete, DeletesTheUploadAndItsRowTwentyTimesInARow)
{
    // One history window serves all rounds.
    s_tray->delegate().openHistoryWindow();
    ASSERT_TRUE(QTest::qWaitFor([] { return historyWindow() != nullptr; }, waitMs));
    QVHistoryViewController &history = *historyWindow();
    for (int round = 1; round <= rounds; ++round) {
        SCOPED_TRACE(round);
        const QVariantMap record = upload(QStringLiteral("round %1.txt").arg(round));
        ASSERT_FALSE(record.isEmpty());
        ASSERT_TRUE(storedRemotely(record));
        // The window reloads on this notification; the label reading 1 upload shows the row exists
        // before the menu is opened on row 0.
        NotificationCenter::defaultCenter().post(CoreStrings::reloadHistory);
        ASSERT_TRUE(QTest::qWaitFor([&] { return history.countLabel()->text() == "1 upload"; }, waitMs))
            << history.countLabel()->text().toStdString();
        history.activateWindow();

        // Odd rounds use the keyboard and even rounds the mouse, so each path runs ten times.
        deleteThroughTheRowMenu(history, round % 2 == 1);

        EXPECT_TRUE(QTest::qWaitFor([] { return HistoryStore::sharedInstance().uploadHistory().isEmpty(); }, waitMs));
        EXPECT_TRUE(QTest::qWaitFor([&] { return history.countLabel()->text() == "0 uploads"; }, waitMs))
            << history.countLabel()->text().toStdString();
        EXPECT_FALSE(storedRemotely(record));
        // The message is only built on failure, when the list has an entry.
        ASSERT_TRUE(alerts().isEmpty()) << alerts().first().message.toStdString();
    }
    history.close();
}

// Each service names its tests and gives the title its delete item must show.
INSTANTIATE_TEST_SUITE_P(Services, RowMenuDelete,
                         testing::Values(Service{"B2", B2Fields::type, "Delete from Backblaze B2"},
                                         Service{"Azure", AzureFields::type, "Delete from Azure"}),
                         [](const testing::TestParamInfo<Service> &info) { return info.param.name; });

}  // namespace
