/*
 * Builds the sync context from the program's settings, secure defaults, history store, support
 * folder, keychain service, slugalized host name and machine serial, plus callbacks for the
 * internet check and the landing page. The client is built over the context and the driver over
 * the client, which the member order guarantees. The constructor hands the driver and two launch
 * steps to the delegate; the destructor withdraws the driver.
 */
#include "app/SyncSetUp.h"

#include "connectors/landingpage/QVLandingPageService.h"
#include "core/app/QVAppDelegate.h"
#include "core/history/HistoryStore.h"
#include "core/SecureDefaults.h"
#include "core/sync/SyncStrings.h"
#include "platform/files/FileLocations.h"
#include "platform/security/MachineSerial.h"
#include "platform/plist/UserDefaults.h"
#include "upload/naming/StringInflections.h"

#include <QSysInfo>

SyncSetUp::SyncSetUp(QVAppDelegate &delegate)
    : m_delegate(delegate),
      m_context{UserDefaults::standard(),
                SecureDefaults::shared(),
                HistoryStore::sharedInstance(),
                FileLocations::applicationSupportDirectory(),
                SyncStrings::keychainService,
                StringInflections::slugalize(QSysInfo::machineHostName()),
                MachineSerial::serialNumber(),
                [&delegate] { return delegate.hasInternetConnection(); },
                &QVLandingPageService::customLandingPage,
                &QVLandingPageService::saveCustomLandingPage},
      m_client(m_context),
      m_driver(m_client)
{
    // Set after the context is built, on the member itself; like the internet check it captures
    // the delegate by reference.
    m_context.deleteServices = [&delegate] { return delegate.deleteServices(); };
    delegate.setSyncDriver(&m_driver);
    delegate.setStep(QVAppDelegate::Step::SetUpSync, [this] { m_driver.setUpSyncAtLaunch(); });
    delegate.setStep(QVAppDelegate::Step::DoSync, [this] { m_driver.doSync(); });
}

SyncSetUp::~SyncSetUp()
{
    // The delegate must not keep a pointer to the driver this object is about to destroy.
    m_delegate.setSyncDriver(nullptr);
}
