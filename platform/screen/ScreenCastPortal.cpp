/*
 * Drives the desktop portal's screen-cast handshake: it reads the interface's properties, then
 * calls CreateSession, SelectSources and Start, each launched from the previous step's answer,
 * until the first stream's PipeWire node reaches the StartCompletion. m_started holds that
 * completion for the whole chain and is used at most once, either by success in startStream() or
 * by fail(). close() cancels pending requests and closes the session, so a new start() or the
 * destructor leaves no old caller waiting for an answer. After a successful start,
 * openPipeWireRemote() gives the connection for reading the stream, and a session the desktop ends
 * later is reported as closed().
 */
#include "platform/screen/ScreenCastPortal.h"

#include "platform/base/Dispatch.h"
#include "platform/desktop/PortalRequest.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QPointer>

namespace {

const QString screenCastInterface = QStringLiteral("org.freedesktop.portal.ScreenCast");
const QString sessionInterface = QStringLiteral("org.freedesktop.portal.Session");
// The interface's properties are read through the standard D-Bus properties interface, on the
// portal's own object.
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
// A portal that is not running is started by the bus; one that does not answer in time counts as missing.
constexpr int propertiesTimeoutMs = 10000;

// Bit values of the portal's options; AvailableSourceTypes and AvailableCursorModes are bit masks
// built from the first two.
enum SourceType : uint { Monitor = 1 };
enum CursorMode : uint { Hidden = 1, Embedded = 2 };
enum PersistMode : uint { UntilRevoked = 2 };
// Restore tokens and persistence came with version 4 of the interface.
constexpr uint persistVersion = 4;

// A pair of integers, "(ii)", as the stream properties "position" and "size" carry them.
std::optional<std::pair<int, int>> integerPair(const QVariant &value)
{
    // A struct arrives inside a QVariant as an unparsed QDBusArgument; anything else, including
    // the invalid QVariant of a missing property, yields no pair.
    if (!value.canConvert<QDBusArgument>())
        return std::nullopt;
    const QDBusArgument argument = value.value<QDBusArgument>();
    // The signature is checked first, so a struct of other types is refused rather than misread.
    if (argument.currentSignature() != QLatin1String("(ii)"))
        return std::nullopt;
    int first = 0;
    int second = 0;
    argument.beginStructure();
    argument >> first >> second;
    argument.endStructure();
    return std::pair(first, second);
}

// "streams": a(ua{sv}), its first one taken: a single monitor was asked for. Node 0 when there is none.
ScreenCastPortal::Started firstStream(const QVariant &streams)
{
    ScreenCastPortal::Started stream;
    if (!streams.canConvert<QDBusArgument>())
        return stream;
    const QDBusArgument argument = streams.value<QDBusArgument>();
    argument.beginArray();
    // Only the first element is read, which matches the single monitor asked for with
    // multiple=false in selectSources().
    if (!argument.atEnd()) {
        QVariantMap properties;
        argument.beginStructure();
        argument >> stream.node >> properties;
        argument.endStructure();
        // Position and size stay default-constructed when a property is missing or is not a pair
        // of integers.
        if (const auto position = integerPair(properties.value(QStringLiteral("position"))))
            stream.position = QPoint(position->first, position->second);
        if (const auto size = integerPair(properties.value(QStringLiteral("size"))))
            stream.size = QSize(size->first, size->second);
    }
    argument.endArray();
    return stream;
}

}

ScreenCastPortal::ScreenCastPortal(QDBusConnection bus) : m_bus(std::move(bus))
{
}

// Closing here asks the desktop to end the session, so the screen is no longer shared once this
// object is gone.
ScreenCastPortal::~ScreenCastPortal()
{
    close();
}

// Turns a failure kind and the bus's or portal's detail into the text shown to the user; Declined
// ignores the detail, and None gives an empty text.
QString ScreenCastPortal::messageFor(Failure failure, const QString &detail)
{
    switch (failure) {
    case Failure::None:
        return {};
    case Failure::NoPortal:
        return QStringLiteral("Screen recording on Wayland needs the desktop's portal (xdg-desktop-portal), which is "
                              "not available: %1\n\nInstall xdg-desktop-portal with the back end of your desktop, for "
                              "example xdg-desktop-portal-gnome, xdg-desktop-portal-kde or xdg-desktop-portal-wlr.")
            .arg(detail);
    case Failure::NoScreenCast:
        return QStringLiteral("The desktop's portal offers no screen casting, which screen recording on Wayland "
                              "needs: %1\n\nInstall the portal back end of your desktop, for example "
                              "xdg-desktop-portal-gnome, xdg-desktop-portal-kde or xdg-desktop-portal-wlr.")
            .arg(detail);
    case Failure::Declined:
        return QStringLiteral("The screen recording was not started: the request to share the screen was declined.");
    case Failure::Failed:
        return QStringLiteral("The desktop could not start the screen recording: %1").arg(detail);
    }
    return {};
}

// Each start begins from scratch: close() drops any earlier session and its pending requests, so
// only this call's done can be answered.
void ScreenCastPortal::start(bool cursor, const QString &restoreToken, StartCompletion done)
{
    close();
    m_cursor = cursor;
    m_restoreToken = restoreToken;
    m_started = std::move(done);
    // Without a bus the failure is still delivered later on the main thread, so done never runs
    // inside start(); the QPointer turns a callback after destruction into a no-op.
    if (!m_bus.isConnected()) {
        QPointer<ScreenCastPortal> self(this);
        Dispatch::main([self] {
            if (self)
                self->fail(Failure::NoPortal, QStringLiteral("there is no D-Bus session bus."));
        });
        return;
    }
    // GetAll reads the interface's version and what it can share before any session is made.
    QDBusMessage call = QDBusMessage::createMethodCall(PortalRequest::service, PortalRequest::path,
                                                       propertiesInterface, QStringLiteral("GetAll"));
    call << screenCastInterface;
    // The watcher is a child of this object, so it is freed along with it if no reply comes; once
    // a reply arrives it deletes itself later.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, propertiesTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        const QDBusPendingReply<QVariantMap> reply = *watcher;
        if (reply.isError()) {
            const QDBusError error = reply.error();
            // A portal without a screen-cast back end has no such interface at all.
            const bool portalAnswered = error.type() == QDBusError::UnknownInterface
                || error.type() == QDBusError::InvalidArgs || error.type() == QDBusError::UnknownProperty;
            // Those three errors mean the portal itself answered and only lacks the interface; any
            // other error, such as a timeout or no service, counts as no portal.
            fail(portalAnswered ? Failure::NoScreenCast : Failure::NoPortal, error.message());
            return;
        }
        const QVariantMap properties = reply.value();
        // A missing version reads as 0, so persistence is not requested. Likewise, a missing
        // AvailableCursorModes reads as 0, and then no cursor_mode option is sent.
        m_version = properties.value(QStringLiteral("version")).toUInt();
        m_cursorModes = properties.value(QStringLiteral("AvailableCursorModes")).toUInt();
        // Monitor is bit 1 of the mask: for example, a mask of 3 passes and a mask of 2 fails
        // here.
        if (!(properties.value(QStringLiteral("AvailableSourceTypes")).toUInt() & Monitor)) {
            fail(Failure::NoScreenCast, QStringLiteral("the desktop cannot share a monitor."));
            return;
        }
        createSession();
    });
}

void ScreenCastPortal::createSession()
{
    // session_handle_token names the session the portal creates; the session's path is then taken
    // from the answer's results.
    const QVariantMap options{{QStringLiteral("session_handle_token"), PortalRequest::newToken()}};
    PortalRequest::send(m_bus, screenCastInterface, QStringLiteral("CreateSession"), {}, options,
                        [this](const PortalRequest::Answer &answer) {
                            const QString session = PortalRequest::sessionOf(answer.results);
                            // A success without a session path also counts as a failure, since
                            // every later call needs the session.
                            if (answer.response != PortalRequest::Success || session.isEmpty()) {
                                fail(Failure::Failed, answer.error.isEmpty()
                                                          ? QStringLiteral("no session was created.")
                                                          : answer.error);
                                return;
                            }
                            follow(session);
                            // Embedded draws the pointer into the frames and Hidden leaves it out.
                            // Example: with m_cursor true and modes 3, 3 & 2 = 2, so Embedded is
                            // asked for; with modes 1, 1 & 2 = 0, so no cursor_mode is sent.
                            const uint wanted = m_cursor ? Embedded : Hidden;
                            selectSources(m_cursorModes & wanted ? wanted : 0);
                        }, this);
}

// Listens for the session's Closed signal, so a session ended by the desktop reaches
// sessionClosed(); close() removes this connection before asking the portal to close.
void ScreenCastPortal::follow(const QString &sessionPath)
{
    m_session = sessionPath;
    m_bus.connect(PortalRequest::service, m_session, sessionInterface, QStringLiteral("Closed"), this,
                  SLOT(sessionClosed()));
}

void ScreenCastPortal::selectSources(uint cursorMode)
{
    // Asks for one monitor only, which firstStream() relies on when it reads just the first
    // stream.
    QVariantMap options{{QStringLiteral("types"), uint(Monitor)}, {QStringLiteral("multiple"), false}};
    if (cursorMode != 0)
        options.insert(QStringLiteral("cursor_mode"), cursorMode);
    // From version 4 on, the choice is kept until revoked, and a token from an earlier recording
    // lets the portal restore that earlier choice.
    if (m_version >= persistVersion) {
        options.insert(QStringLiteral("persist_mode"), uint(UntilRevoked));
        if (!m_restoreToken.isEmpty())
            options.insert(QStringLiteral("restore_token"), m_restoreToken);
    }
    PortalRequest::send(m_bus, screenCastInterface, QStringLiteral("SelectSources"),
                        {QVariant::fromValue(QDBusObjectPath(m_session))}, options,
                        [this](const PortalRequest::Answer &answer) {
                            // A bus error takes precedence over the response code; Cancelled maps
                            // to Declined, and any other non-success is a failure.
                            if (!answer.error.isEmpty())
                                fail(Failure::Failed, answer.error);
                            else if (answer.response == PortalRequest::Cancelled)
                                fail(Failure::Declined, {});
                            else if (answer.response != PortalRequest::Success)
                                fail(Failure::Failed, QStringLiteral("no monitor was chosen."));
                            else
                                startStream();
                        }, this);
}

void ScreenCastPortal::startStream()
{
    // Start takes the session and a parent-window handle; the empty string gives no parent window.
    PortalRequest::send(m_bus, screenCastInterface, QStringLiteral("Start"),
                        {QVariant::fromValue(QDBusObjectPath(m_session)), QString()}, {},
                        [this](const PortalRequest::Answer &answer) {
                            if (!answer.error.isEmpty()) {
                                fail(Failure::Failed, answer.error);
                                return;
                            }
                            if (answer.response == PortalRequest::Cancelled) {
                                fail(Failure::Declined, {});
                                return;
                            }
                            Started stream = firstStream(answer.results.value(QStringLiteral("streams")));
                            // A success whose first stream has no node still fails, since there
                            // would be nothing to record.
                            if (answer.response != PortalRequest::Success || stream.node == 0) {
                                fail(Failure::Failed, QStringLiteral("the desktop started no stream."));
                                return;
                            }
                            // The restore token arrives only with Start's results and goes back to
                            // the caller for a later start(); it is empty when the portal sends
                            // none.
                            stream.restoreToken = answer.results.value(QStringLiteral("restore_token")).toString();
                            // m_started is emptied before done runs, so a start() or close() made
                            // from inside done cannot clear the completion in use, and a later
                            // Closed signal goes to closed() rather than to fail().
                            const StartCompletion done = std::move(m_started);
                            m_started = nullptr;
                            done(stream);
                        }, this);
}

// Asks for the file descriptor of a PipeWire connection to the session's streams; it sends
// m_session, which is empty before a session exists and after close().
void ScreenCastPortal::openPipeWireRemote(RemoteCompletion done)
{
    QDBusMessage call = QDBusMessage::createMethodCall(PortalRequest::service, PortalRequest::path,
                                                       screenCastInterface, QStringLiteral("OpenPipeWireRemote"));
    call << QVariant::fromValue(QDBusObjectPath(m_session)) << QVariantMap();
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    // The lambda captures done but not this; it is connected with this object as context, and the
    // watcher is its child, so it only runs while this object exists.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, done = std::move(done)] {
        watcher->deleteLater();
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *watcher;
        // A successful reply that carries an invalid descriptor is reported as an error too, so
        // done gets either a valid descriptor or a message.
        if (reply.isError() || !reply.value().isValid())
            done({}, reply.isError() ? reply.error().message() : QStringLiteral("the portal sent no connection."));
        else
            done(reply.value(), {});
    });
}

void ScreenCastPortal::close()
{
    // The waiting completion is dropped without being called; fail() takes it out before calling
    // close(), so fail()'s own caller is still answered.
    m_started = nullptr;
    // Pending requests of an earlier session answer nobody.
    for (PortalRequest *request : findChildren<PortalRequest *>(Qt::FindDirectChildrenOnly))
        request->cancel();
    if (m_session.isEmpty())
        return;
    // The signal is disconnected before Close is sent, so the desktop's Closed reply to this
    // object's own request does not reach sessionClosed() and emit closed().
    m_bus.disconnect(PortalRequest::service, m_session, sessionInterface, QStringLiteral("Closed"), this,
                     SLOT(sessionClosed()));
    // Close is sent without waiting for a reply, and m_session is cleared at once, so a second
    // close() only cancels requests.
    m_bus.asyncCall(
        QDBusMessage::createMethodCall(PortalRequest::service, m_session, sessionInterface, QStringLiteral("Close")));
    m_session.clear();
}

// Reached through the Closed signal connected in follow(). While a start is pending, the desktop's
// close counts as a start failure; after a successful start it is reported as closed().
void ScreenCastPortal::sessionClosed()
{
    // Cleared first, so the close() inside fail() sends no Close for a session the desktop has
    // already ended.
    m_session.clear();
    if (m_started)
        fail(Failure::Failed, QStringLiteral("the desktop ended the session."));
    else
        emit closed();
}

// The completion is taken out before close(), which would otherwise drop it, and is called last,
// so this object already has no session when done runs; with no start pending, fail() only closes.
void ScreenCastPortal::fail(Failure failure, const QString &detail)
{
    const StartCompletion done = std::move(m_started);
    m_started = nullptr;
    close();
    if (!done)
        return;
    Started failed;
    failed.failure = failure;
    failed.message = messageFor(failure, detail);
    done(failed);
}
