/*
 * Builds the shared popover environment. SetUp resets the settings keys the tests write, empties
 * the connection store, routes alerts into m_alerts and makes a popover in its host. The helpers
 * find the popover's widgets by object name and report what they show.
 */
#include "core/CoreSettings.h"
#include "tests/menubar/popover/PopoverFixture.h"

#include "core/CoreStrings.h"
#include "core/SecureDefaults.h"
#include "menubar/MenubarSettings.h"
#include "menubar/popover/PCProgressView.h"
#include "platform/desktop/Alert.h"
#include "platform/plist/UserDefaults.h"
#include "settings/panes/PaneSettings.h"

void PopoverFixture::SetUp()
{
    SecureDefaults::shared().setSecret(SecureDefaults::defaultSecret());
    UserDefaults &defaults = UserDefaults::standard();
    // Removing these keys makes each test start as if they had never been set, so values one test
    // writes do not reach the next.
    for (const QString &key : {CoreSettings::queue.key, CoreSettings::isUploading.key, MenubarSettings::popupShows.key,
                               PaneSettings::disableHelp.key, CoreStrings::Shortcut::composeNote})
        defaults.remove(key);
    m_delegate.connectionStore().saveConnections({});
    // Each alert is recorded as "message / informativeText" and answered with 0 at once, so no
    // dialog blocks a test; tests compare against exactly this format.
    Alert::setPresenter([this](const AlertRequest &request) {
        m_alerts << request.message + " / " + request.informativeText;
        return 0;
    });
    makePopover();
}

void PopoverFixture::TearDown()
{
    // The host goes before the popover, following the destruction order the header's member
    // comment relies on.
    m_host.reset();
    m_popover.reset();
    Alert::setPresenter({});
}

void PopoverFixture::makePopover()
{
    // The old host is released before the old popover is replaced, so no host ever holds a popover
    // that is already gone.
    m_host.reset();
    m_popover = std::make_unique<QVPopupViewController>(m_delegate.connectionStore(), m_delegate, m_delegate);
    m_host = std::make_unique<QVMenuBarPopoverItem>(m_popover.get(), QIcon(), QIcon(), m_drops, &m_statusMenu);
    m_popover->setStatusItemPopup(m_host.get());
}

void PopoverFixture::openPopover()
{
    // The highlight is set here so tests can check that an action clears it.
    m_host->getImageView()->setHighlighted(true);
    m_host->showPopover();
}

bool PopoverFixture::popoverOpen() const
{
    // False until the host has created a popover window.
    return m_host->popoverWindow() && m_host->popoverWindow()->isVisible();
}

void PopoverFixture::post(const QString &name, const QVariantMap &userInfo)
{
    NotificationCenter::defaultCenter().post(name, userInfo);
}

void PopoverFixture::setQueue(int length)
{
    QVariantList queue;
    // Builds length distinct paths; for example, 3 gives queued-0.png through queued-2.png.
    for (int i = 0; i < length; ++i)
        queue << QStringLiteral("/files/queued-%1.png").arg(i);
    UserDefaults::standard().setObject(CoreSettings::queue.key, queue);
}

void PopoverFixture::saveConnections(const QList<QVariantMap> &records)
{
    QVariantMap connections;
    for (const QVariantMap &record : records)
        connections.insert(record.value(CoreStrings::key).toString(), record);
    m_delegate.connectionStore().saveConnections(connections);
}

PCProgressView *PopoverFixture::ring() const
{
    return child<PCProgressView>("progressView");
}

bool PopoverFixture::ringShown() const
{
    return !ring()->isHidden();
}

bool PopoverFixture::successShown() const
{
    return !child("successImage")->isHidden();
}

QString PopoverFixture::statusText() const
{
    return child<QLabel>("statusText")->text();
}

QString PopoverFixture::queueText() const
{
    return child<QLabel>("queueText")->text();
}

bool PopoverFixture::queueIconShown() const
{
    return !child("queueImage")->isHidden();
}
