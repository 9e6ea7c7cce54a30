#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QObject>

#include <QPoint>
#include <QSize>

#include <functional>
#include <optional>

// A screen-cast session of the desktop portal (org.freedesktop.portal.ScreenCast) for one monitor: the desktop
// chooses the monitor, asking the user unless a restore token from an earlier session lets it skip that, and hands
// out PipeWire connections to the monitor's video stream. Every step answers through a completion, never inside the
// call that started it. The session ends with close() or this object.
class ScreenCastPortal : public QObject
{
    Q_OBJECT
public:
    enum class Failure { None, NoPortal, NoScreenCast, Declined, Failed };
    struct Started
    {
        Failure failure = Failure::None;
        QString message;       // for the user when it failed
        quint32 node = 0;      // the stream's PipeWire node
        std::optional<QPoint> position;  // the monitor's place on the desktop, when the portal tells it
        QSize size;                      // the stream's size, when the portal tells it
        QString restoreToken;  // for the next session, when the desktop gave one
    };
    using StartCompletion = std::function<void(const Started &started)>;
    // An invalid descriptor when the portal could not open one; error says why.
    using RemoteCompletion = std::function<void(const QDBusUnixFileDescriptor &remote, const QString &error)>;

    explicit ScreenCastPortal(QDBusConnection bus = QDBusConnection::sessionBus());
    ~ScreenCastPortal() override;

    // Starts a session; cursor: drawn into the frames.
    void start(bool cursor, const QString &restoreToken, StartCompletion done);
    // A new connection to the PipeWire daemon through which the session's stream can be read.
    void openPipeWireRemote(RemoteCompletion done);
    void close();

    static QString messageFor(Failure failure, const QString &detail);

signals:
    // The desktop ended the session.
    void closed();

private slots:
    void sessionClosed();

private:
    void createSession();
    void selectSources(uint cursorMode);
    void startStream();
    void fail(Failure failure, const QString &detail);
    void follow(const QString &sessionPath);

    QDBusConnection m_bus;
    bool m_cursor = true;
    QString m_restoreToken;
    uint m_version = 0;
    uint m_cursorModes = 0;
    QString m_session;
    StartCompletion m_started;
};
