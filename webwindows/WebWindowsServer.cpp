/*
 * Turns each command read from the channel into an action on an editor or sign-in window, keyed by
 * the client's window id, and sends events back over the same channel. Opening a window wires its
 * signals to reports tagged with its id, and its entry is removed when it is destroyed. Hide hides
 * every visible top-level widget, tracked or not, and show brings back the ones that were hidden.
 */
#include "webwindows/WebWindowsServer.h"

#include "platform/process/WebWindowsProtocol.h"
#include "webwindows/CloudSignInWindow.h"
#include "webwindows/CommandChannel.h"
#include "webwindows/EditorWindow.h"

#include <QApplication>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <utility>

namespace Protocol = WebWindowsProtocol;

WebWindowsServer::WebWindowsServer(CommandChannel &channel, QObject *parent) : QObject(parent), m_channel(channel)
{
    connect(&channel, &CommandChannel::command, this, &WebWindowsServer::handle);
}

void WebWindowsServer::handle(const QJsonObject &command)
{
    // A missing command or window field reads as an empty string.
    const QString name = command.value(Protocol::command).toString();
    const QString id = command.value(Protocol::window).toString();
    if (name == Protocol::hide) {
        hideWindows();
        // Told on the next turn of the event loop, once the requests to unmap the windows have gone to the display.
        QTimer::singleShot(0, this, [this] { report(Protocol::hidden, {}); });
        return;
    }
    if (name == Protocol::show) {
        showWindows();
        return;
    }
    // Any open that is not of the sign-in kind makes an editor window, so the next test sees only
    // sign-in opens.
    if (name == Protocol::open && command.value(Protocol::kind).toString() != Protocol::signIn) {
        open(id, command);
        return;
    }
    // A close goes to the sign-in side only when the id names a live sign-in window; for an
    // unknown or destroyed one value() gives null and the close falls through to the editor
    // windows.
    if (name == Protocol::open || (name == Protocol::close && m_signIns.value(id))) {
        handleSignIn(name, id, command);
        return;
    }
    // Only these three act on an existing editor window; any other name is answered with an error
    // event.
    if (name != Protocol::preview && name != Protocol::close && name != Protocol::pageHtml) {
        report(Protocol::error, id, {{Protocol::message, QStringLiteral("Unknown command \"%1\".").arg(name)}});
        return;
    }
    EditorWindow *target = window(id);
    if (!target) {
        report(Protocol::error, id, {{Protocol::message, QStringLiteral("No window \"%1\" for \"%2\".").arg(id, name)}});
        return;
    }
    if (name == Protocol::preview)
        target->showPreview(command.value(Protocol::html).toString());
    else if (name == Protocol::close)
        target->close();
    else
        target->preview()->page()->toHtml([this, id](const QString &html) {
            // toHtml answers asynchronously, so this event may follow events of commands handled
            // after this one.
            report(Protocol::pageHtml, id, {{Protocol::html, html}});
        });
}

EditorWindow *WebWindowsServer::window(const QString &id) const
{
    // Null both for an unknown id and for a window already destroyed, since QPointer clears
    // itself.
    return m_windows.value(id);
}

// A window that is open already comes to the front as it is, with its edits.
void WebWindowsServer::open(const QString &id, const QJsonObject &options)
{
    if (EditorWindow *existing = window(id)) {
        existing->raise();
        existing->activateWindow();
        return;
    }
    auto *created = new EditorWindow(options);
    // Stored before the signals are wired and the window shown, so window(id) finds it at once.
    m_windows.insert(id, created);
    connect(created, &EditorWindow::edited, this,
            [this, id](const QString &text) { report(Protocol::edited, id, {{Protocol::text, text}}); });
    connect(created, &EditorWindow::saved, this,
            [this, id](const QString &text) { report(Protocol::saved, id, {{Protocol::text, text}}); });
    connect(created, &EditorWindow::closedWithoutSaving, this, [this, id] { report(Protocol::closed, id); });
    connect(created, &EditorWindow::previewLoaded, this,
            [this, id](bool ok) { report(Protocol::loaded, id, {{Protocol::ok, ok}}); });
    // Once the window is destroyed, a later open with the same id creates a new one.
    connect(created, &QObject::destroyed, this, [this, id] { m_windows.remove(id); });
    created->show();
    created->raise();
    created->activateWindow();
}

// The product cloud's sign-in window; like an editor, an open one comes to the front as it is.
void WebWindowsServer::handleSignIn(const QString &name, const QString &id, const QJsonObject &options)
{
    // For an open sign-in window a close closes it and a repeated open raises it; a close for an
    // unknown id is routed by handle() to the editor path, not here.
    if (CloudSignInWindow *existing = m_signIns.value(id)) {
        if (name == Protocol::close)
            existing->close();
        else
            existing->raise();
        return;
    }
    auto *created = new CloudSignInWindow(options);
    m_signIns.insert(id, created);
    connect(created, &CloudSignInWindow::saved, this, [this, id](const QString &token, const QString &email) {
        report(Protocol::credentials, id, {{Protocol::token, token}, {Protocol::email, email}});
    });
    connect(created, &CloudSignInWindow::deleteRequested, this,
            [this, id](const QString &url) { report(Protocol::cloudDelete, id, {{Protocol::url, url}}); });
    connect(created, &CloudSignInWindow::loaded, this,
            [this, id](bool ok) { report(Protocol::loaded, id, {{Protocol::ok, ok}}); });
    connect(created, &CloudSignInWindow::closed, this, [this, id] { report(Protocol::closed, id); });
    connect(created, &QObject::destroyed, this, [this, id] { m_signIns.remove(id); });
    created->show();
    created->raise();
    created->activateWindow();
}

// While the tray program records a desktop that does not say where windows are: every shown window, a question a
// window asked included, goes out of sight, and the same ones come back as they were.
void WebWindowsServer::hideWindows()
{
    // Only widgets visible now are recorded, so windows that were already hidden stay hidden on
    // show.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible()) {
            window->hide();
            // Kept as QPointer, so a window destroyed while hidden is skipped by showWindows().
            m_hidden.append(window);
        }
    }
}

void WebWindowsServer::showWindows()
{
    // std::exchange empties the list before the loop, so a repeated show finds nothing to show.
    for (const QPointer<QWidget> &window : std::exchange(m_hidden, {})) {
        if (window)
            window->show();
    }
}

void WebWindowsServer::report(const QString &event, const QString &id, QJsonObject fields)
{
    // insert replaces a field of the same name, so the event and window entries win over any in
    // fields; an empty id, as for hidden, leaves the window field out.
    fields.insert(Protocol::event, event);
    if (!id.isEmpty())
        fields.insert(Protocol::window, id);
    m_channel.send(fields);
}
