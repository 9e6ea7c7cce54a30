/*
 * Points the home and XDG variables at subfolders of one temporary folder that lasts as long as
 * the process. It also installs the in-memory keychain and the run-time defaults keys the tests
 * rely on. main calls isolateHome before the application exists and installTestBackends after it.
 */
#include "tests/support/TestEnvironment.h"

#include "core/CoreSettings.h"
#include "platform/plist/UserDefaults.h"
#include "platform/security/InMemoryKeychain.h"

#include <QDir>
#include <QTest>
#include <QTemporaryDir>

namespace {

QTemporaryDir &homeFolder()
{
    // Created on first use and removed with its contents at process exit; XXXXXX gives each
    // process its own folder.
    static QTemporaryDir folder(QDir::tempPath() + "/ferrywing-test-XXXXXX");
    return folder;
}

}

void TestEnvironment::isolateHome()
{
    const QString root = homeFolder().path();
    for (const char *variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
        // Each variable gets a subfolder named after itself, for example <root>/XDG_CONFIG_HOME.
        const QString path = QString("%1/%2").arg(root, variable);
        QDir().mkpath(path);
        qputenv(variable, path.toUtf8());
    }
    qputenv("HOME", (root + "/HOME").toUtf8());
}

void TestEnvironment::installTestBackends()
{
    Keychain::shared().setBackend(std::make_unique<InMemoryKeychain>());
    // As in the program: a test flipping the busy flag does not wait on a disk that holds each flush for seconds.
    UserDefaults::standard().setRunTimeKeys(CoreSettings::runTimeKeys);
}

QString TestEnvironment::home()
{
    return homeFolder().path() + "/HOME";
}

QString TestEnvironment::peer(const char *variable)
{
    return qEnvironmentVariable(variable);
}

bool TestEnvironment::waitForKeyring()
{
    // Processes events while polling for up to 10 s; false when the keyring interface is still
    // waiting then.
    return QTest::qWaitFor([] { return !Keychain::shared().isInterfaceWaiting(); }, 10000);
}
