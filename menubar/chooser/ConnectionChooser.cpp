/*
 * Shows a frameless, always-on-top window of up to maximumTiles numbered connection tiles, set
 * above a panel with the landing-page and shortener switches. It reports the pick to the callback
 * passed to showConnectionChooser. The window is built fresh for each showing and torn down in
 * finish. Every ending goes through finish: a tile click, a typed number, Escape, a window-manager
 * close, or the store about to save. The callback is taken out before it runs, so it runs once per
 * showing, with an empty key when nothing was chosen.
 */
#include "menubar/chooser/ConnectionChooser.h"

#include "core/connections/ConnectionStore.h"
#include "core/CoreStrings.h"
#include "core/SecureDefaults.h"
#include "menubar/chooser/ChooserKeys.h"
#include "menubar/chooser/QVConnectionView.h"
#include "menubar/chooser/QVUploadSettingsViewController.h"
#include "menubar/dropzone/QVZoneDropView.h"
#include "platform/base/Log.h"
#include "upload/UploadSettings.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

#include <utility>

namespace {

constexpr int windowWidth = 350;
constexpr int smallWindowHeight = 85;

// Fewer than two tiles get the fixed small height; 3 tiles give 3 * tileHeight plus the panel
// height.
int windowHeight(int tiles)
{
    return tiles < 2 ? smallWindowHeight
                     : QVConnectionView::tileHeight * tiles + QVUploadSettingsViewController::panelHeight;
}

}

ConnectionChooser::ConnectionChooser(ConnectionStore &store, DropRoutine &drops, QObject *parent)
    : QObject(parent), m_store(store), m_drops(drops)
{
    // Tiles of connections that are gone or renamed would upload to the wrong place.
    m_store.setWillSaveHook([this] { cancel(); });
}

ConnectionChooser::~ConnectionChooser()
{
    // The hook is cleared first, so a later save cannot call cancel on a destroyed chooser.
    m_store.setWillSaveHook({});
    // m_window is null whenever no chooser is open, and deleting null does nothing.
    delete m_window;
}

void ConnectionChooser::showConnectionChooser(ConnectionChoice choice)
{
    // Only one chooser exists at a time. A second request is answered at once with an empty key,
    // and the open window keeps its first callback.
    if (m_window) {
        FW_LOG_ERROR(QStringLiteral("Reusing the connection window should never happen..."));
        m_window->raise();
        m_window->activateWindow();
        if (choice)
            choice(QString(), false, false);
        return;
    }
    m_choice = std::move(choice);
    buildWindow();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    // The program is seldom the active one when a drop asks, so the keys are taken from the whole display.
    m_window->grabKeyboard();
}

void ConnectionChooser::cancel()
{
    if (m_window)
        finish(QString(), false, false);
}

QWidget *ConnectionChooser::window() const
{
    return m_window;
}

QVUploadSettingsViewController *ConnectionChooser::settingsViewController() const
{
    return m_window ? m_settings : nullptr;
}

QStringList ConnectionChooser::connectionsCache() const
{
    return m_connectionsCache;
}

void ConnectionChooser::buildWindow()
{
    m_window = new QVZoneDropView(m_drops);
    m_window->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    m_window->setWindowTitle(QStringLiteral("Ferrywing Connection Chooser"));
    m_window->installEventFilter(this);
    m_connectionsCache.clear();
    const QVariantList records = m_store.getConnectionsDictionaryCorrectlySorted();
    // Connections past maximumTiles are left out. The key cache holds exactly the shown tiles, and
    // keyDown's range check relies on that.
    const int tiles = int(qMin<qsizetype>(records.size(), maximumTiles));
    const int height = windowHeight(tiles);
    m_window->setFixedSize(windowWidth, height);
    for (int index = 0; index < tiles; ++index) {
        // Tiles are numbered from 1, matching the number typed to pick them.
        auto *tile = new QVConnectionView(records.at(index).toMap(), index + 1, m_window);
        tile->move(0, QVConnectionView::tileHeight * index);
        connect(tile, &QVConnectionView::chosen, this, &ConnectionChooser::choose);
        m_connectionsCache.append(tile->connectionKey());
    }
    m_settings = new QVUploadSettingsViewController(m_window);
    // The panel sits at the bottom; with 3 tiles it starts at 3 * tileHeight.
    m_settings->move(0, height - QVUploadSettingsViewController::panelHeight);
    const SecureDefaults &settings = SecureDefaults::shared();
    m_settings->landingPageSwitch()->setChecked(settings.value(UploadSettings::landingPage));
    m_settings->urlShortenerSwitch()->setChecked(settings.value(UploadSettings::shortener));
    // The window is centred on the primary screen's free area; with no screen it stays where the
    // window system puts it.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        m_window->move(screen->availableGeometry().center() - m_window->rect().center());
}

bool ConnectionChooser::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
        keyDown(static_cast<const QKeyEvent &>(*event));
        return true;
    // Accepting ShortcutOverride keeps application shortcuts from taking keys meant for the
    // chooser.
    case QEvent::ShortcutOverride:
        event->accept();
        return true;
    case QEvent::Close:
        // Closed by the window manager: the caller still hears that nothing was chosen.
        event->ignore();
        cancel();
        return true;
    default:
        return false;
    }
}

void ConnectionChooser::keyDown(const QKeyEvent &event)
{
    // The cache size is the tile count, so a number past the last tile comes back as InvalidIndex.
    const ChooserKeys key = ChooserKeys::interpret(event.key(), event.text(), int(m_connectionsCache.size()));
    switch (key.action) {
    case ChooserKeys::Action::Cancel:
        cancel();
        break;
    case ChooserKeys::Action::ToggleLandingPage:
        m_settings->landingPageSwitch()->toggle();
        break;
    case ChooserKeys::Action::ToggleShortener:
        m_settings->urlShortenerSwitch()->toggle();
        break;
    case ChooserKeys::Action::Choose:
        // Numbers start at 1 and the cache at 0, so typing 2 picks the second tile's key.
        choose(m_connectionsCache.at(key.number - 1));
        break;
    case ChooserKeys::Action::InvalidIndex:
        FW_LOG_INFO(QStringLiteral("Invalid index %1, aborting...").arg(key.number));
        break;
    case ChooserKeys::Action::InvalidInput:
        FW_LOG_INFO(QStringLiteral("Invalid input %1, not a number...").arg(event.text()));
        break;
    }
}

void ConnectionChooser::choose(const QString &connectionKey)
{
    finish(connectionKey, m_settings->landingPageSwitch()->isChecked(),
           m_settings->urlShortenerSwitch()->isChecked());
}

// Closes first, so that a caller asking again at once finds no chooser open.
void ConnectionChooser::finish(const QString &connectionKey, bool landingPage, bool shortener)
{
    // The callback is taken out first, so it runs only once, and a showConnectionChooser call from
    // inside it finds no window and starts a fresh one.
    ConnectionChoice choice = std::exchange(m_choice, {});
    // The keyboard is released before hiding, so a hidden window cannot keep the display's keys.
    m_window->releaseKeyboard();
    m_window->hide();
    // The filter is removed before deletion, so no late Close or key event reaches cancel through
    // a window that is going away.
    m_window->removeEventFilter(this);
    // A tile's own click may be what ends the chooser: the window goes once that has returned.
    m_window->deleteLater();
    m_window = nullptr;
    m_settings = nullptr;
    m_connectionsCache.clear();
    if (choice)
        choice(connectionKey, landingPage, shortener);
}
