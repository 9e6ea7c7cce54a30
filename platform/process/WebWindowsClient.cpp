/*
 * Drives the web-windows program from one client object: a QProcess started on the first open,
 * commands written to it as compact JSON lines, and events read back from its standard output line
 * by line and dispatched by handle(). Callers name windows by their own ids, and these map to
 * per-opening instance ids, so events about an earlier opening are dropped. A static registry of
 * every client lets hideAllWindows, showAllWindows and processIds reach all running programs. A
 * hide wait ends through the answers, a timeout, or a program stopping. A start timer runs until
 * "ready", and fail() closes every window and tears the process down through stop().
 */
#include "platform/process/WebWindowsClient.h"

#include "platform/base/Log.h"
#include "platform/process/WebWindowsProtocol.h"

#include <QJsonDocument>
#include <QPointer>
#include <QSet>

#include <memory>

#include <utility>

namespace Protocol = WebWindowsProtocol;

namespace {

QString &programPath()
{
    static QString path;
    return path;
}

QList<WebWindowsClient *> &clients()
{
    static QList<WebWindowsClient *> all;
    return all;
}

// A caller waiting until every running program has put its windows out of sight.
struct HideWait
{
    // A QPointer becomes null when the context is destroyed, so hidden is then skipped.
    QPointer<QObject> context;
    std::function<void()> hidden;
    // The clients whose answer is still owed.
    QSet<const WebWindowsClient *> waiting;
};

QList<std::shared_ptr<HideWait>> &hideWaits()
{
    static QList<std::shared_ptr<HideWait>> all;
    return all;
}

void finishHideWait(const std::shared_ptr<HideWait> &wait)
{
    // removeOne succeeds only for the first finisher, so a timeout after every answer has come, or
    // a second answer, does nothing and hidden runs at most once.
    if (hideWaits().removeOne(wait) && wait->context)
        wait->hidden();
}

// A program that does not answer "hide" holds its caller back no longer than this.
constexpr int hideAnswerTimeout = 5000;
// The program loads a web engine before it answers; on a busy machine that takes seconds, not minutes.
constexpr int defaultStartTimeout = 30000;
// After its input ends the program has this long to close its windows before it is killed.
constexpr int stopTimeout = 5000;

}

void WebWindowsClient::setProgram(const QString &path)
{
    programPath() = path;
}

QString WebWindowsClient::program()
{
    return programPath();
}

// A program that is still starting carries the command out after those before it, so a window it is about to open
// goes too.
void WebWindowsClient::hideAllWindows(QObject *context, std::function<void()> hidden)
{
    // The timer's lambda holds this shared_ptr, so the wait stays valid after it leaves the list.
    auto wait = std::make_shared<HideWait>(HideWait{context, std::move(hidden), {}});
    for (WebWindowsClient *client : std::as_const(clients())) {
        // Only clients with a process get the command and are waited on.
        if (client->m_process) {
            client->send({{Protocol::command, Protocol::hide}});
            wait->waiting.insert(client);
        }
    }
    hideWaits().append(wait);
    // With nothing running, hidden runs before this call returns.
    if (wait->waiting.isEmpty())
        finishHideWait(wait);
    else
        QTimer::singleShot(hideAnswerTimeout, [wait] { finishHideWait(wait); });
}

void WebWindowsClient::answeredHide() const
{
    // Iterates over a copy, because finishHideWait removes entries from hideWaits().
    for (const std::shared_ptr<HideWait> &wait : QList(hideWaits())) {
        if (wait->waiting.remove(this) && wait->waiting.isEmpty())
            finishHideWait(wait);
    }
}

void WebWindowsClient::showAllWindows()
{
    for (WebWindowsClient *client : std::as_const(clients()))
        client->send({{Protocol::command, Protocol::show}});
}

QList<qint64> WebWindowsClient::processIds()
{
    QList<qint64> ids;
    for (const WebWindowsClient *client : std::as_const(clients())) {
        // QProcess reports 0 when no process is running, for example before the start has
        // finished.
        if (client->m_process && client->m_process->processId() > 0)
            ids.append(client->m_process->processId());
    }
    return ids;
}

WebWindowsClient::WebWindowsClient(QObject *parent) : QObject(parent)
{
    clients().append(this);
    m_startTimer.setSingleShot(true);
    m_startTimer.setInterval(defaultStartTimeout);
    connect(&m_startTimer, &QTimer::timeout, this,
            [this] { fail(QStringLiteral("The web window did not open in time.")); });
}

WebWindowsClient::~WebWindowsClient()
{
    clients().removeOne(this);
    // A destroyed client stops holding back any hide wait.
    answeredHide();
    if (m_process) {
        // The process's handlers must not call fail() on this half-destroyed object; ending the
        // input lets the program quit, and the wait blocks for up to stopTimeout.
        m_process->disconnect(this);
        m_process->closeWriteChannel();
        m_process->waitForFinished(stopTimeout);
    }
}

void WebWindowsClient::setStartTimeout(int milliseconds)
{
    m_startTimer.setInterval(milliseconds);
}

void WebWindowsClient::open(const QString &window, const QJsonObject &options)
{
    // Reopening an open window reuses its instance id, so the program raises the same window; a
    // new opening of "a" gets "a#1", and a later one after a close gets "a#2".
    if (!isOpen(window))
        m_windows.insert(window, window + QLatin1Char('#') + QString::number(++m_openings));
    if (!m_process)
        start();
    QJsonObject command = options;
    command.insert(Protocol::command, Protocol::open);
    command.insert(Protocol::window, m_windows.value(window));
    send(command);
}

void WebWindowsClient::showPreview(const QString &window, const QString &html)
{
    if (isOpen(window))
        send({{Protocol::command, Protocol::preview}, {Protocol::window, m_windows.value(window)}, {Protocol::html, html}});
}

// Closed at once for the caller, who may open it again before the program has answered.
void WebWindowsClient::close(const QString &window)
{
    if (!isOpen(window))
        return;
    // take() drops the mapping, so later events about this instance find no window in handle() and
    // are ignored.
    send({{Protocol::command, Protocol::close}, {Protocol::window, m_windows.take(window)}});
    emit closed(window);
    stopAfterLastWindow();
}

void WebWindowsClient::requestPageHtml(const QString &window)
{
    if (isOpen(window))
        send({{Protocol::command, Protocol::pageHtml}, {Protocol::window, m_windows.value(window)}});
}

QString WebWindowsClient::windowOf(const QString &instance) const
{
    // Returns an empty string for an unknown instance, which handle() relies on.
    return m_windows.key(instance);
}

bool WebWindowsClient::isOpen(const QString &window) const
{
    return m_windows.contains(window);
}

bool WebWindowsClient::isRunning() const
{
    return m_process != nullptr;
}

void WebWindowsClient::start()
{
    // Drops any partial line left by an earlier process.
    m_pending.clear();
    m_process = new QProcess(this);
    // The program's standard error goes straight to ours; only standard output is parsed.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(m_process, &QProcess::readyReadStandardOutput, this, &WebWindowsClient::readEvents);
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // Only a failed start is handled here; a crash arrives through finished.
        if (error == QProcess::FailedToStart)
            fail(QStringLiteral("The web window could not be opened: %1 (%2)")
                     .arg(m_process->errorString(), m_process->program()));
    });
    connect(m_process, &QProcess::finished, this, [this] {
        if (!m_windows.isEmpty())
            fail(QStringLiteral("The web window ended unexpectedly."));
        else
            stop();
    });
    // Before the start, which may fail at once and stop the timer with everything else.
    m_startTimer.start();
    m_process->start(program(), {});
}

void WebWindowsClient::send(const QJsonObject &command)
{
    if (m_process)
        m_process->write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
}

void WebWindowsClient::readEvents()
{
    m_pending += m_process->readAllStandardOutput();
    qsizetype end;
    // handle() can stop the process, for example on the last window's "saved", so m_process is
    // checked again before each line.
    while (m_process && (end = m_pending.indexOf('\n')) >= 0) {
        const QByteArray line = m_pending.left(end);
        m_pending.remove(0, end + 1);
        const QJsonDocument document = QJsonDocument::fromJson(line);
        if (document.isObject())
            handle(document.object());
        else if (!line.trimmed().isEmpty())
            FW_LOG_WARNING(QStringLiteral("Web windows: not an event: %1").arg(QString::fromUtf8(line.left(200))));
    }
}

void WebWindowsClient::handle(const QJsonObject &event)
{
    const QString name = event.value(Protocol::event).toString();
    if (name == Protocol::ready) {
        m_startTimer.stop();
        return;
    }
    if (name == Protocol::hidden) {
        answeredHide();
        return;
    }
    if (name == Protocol::error) {
        FW_LOG_WARNING(QStringLiteral("Web windows: %1").arg(event.value(Protocol::message).toString()));
        return;
    }
    // Maps the program's instance id back to the caller's window id; an instance from an earlier
    // opening gives an empty string.
    const QString window = windowOf(event.value(Protocol::window).toString());
    if (window.isEmpty())
        return;  // about a window closed already
    if (name == Protocol::edited) {
        emit edited(window, event.value(Protocol::text).toString());
    } else if (name == Protocol::saved || name == Protocol::closed) {
        // Removed before the signal, so a receiver sees the window closed and may open it again.
        m_windows.remove(window);
        if (name == Protocol::saved)
            emit saved(window, event.value(Protocol::text).toString());
        else
            emit closed(window);
        stopAfterLastWindow();
    } else if (name == Protocol::loaded) {
        emit previewLoaded(window, event.value(Protocol::ok).toBool());
    } else if (name == Protocol::pageHtml) {
        emit pageHtml(window, event.value(Protocol::html).toString());
    } else {
        emit windowEvent(window, event);
    }
}

void WebWindowsClient::stopAfterLastWindow()
{
    if (m_windows.isEmpty())
        stop();
}

// The program ends when its input does; one that hangs is killed.
void WebWindowsClient::stop()
{
    m_startTimer.stop();
    m_pending.clear();
    // m_process is null from here on, so isRunning() is false and a second call returns early.
    QProcess *process = std::exchange(m_process, nullptr);
    if (!process)
        return;
    // A stopped program shows nothing, so it counts as having answered any hide.
    answeredHide();
    // Keeps the finished and errorOccurred lambdas from calling stop() or fail() again.
    process->disconnect(this);
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    // The process deletes itself once it ends; the kill timer belongs to the process, so it never
    // fires on a deleted object.
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
    process->closeWriteChannel();
    QTimer::singleShot(stopTimeout, process, &QProcess::kill);
}

// Every window still open counts as closed without saving.
void WebWindowsClient::fail(const QString &message)
{
    FW_LOG_ERROR(message);
    // The windows are taken and the process is stopped before any closed signal, so receivers see
    // nothing open or running and may open a window again on a new process.
    const QList<QString> windows = std::exchange(m_windows, {}).keys();
    stop();
    for (const QString &window : windows)
        emit closed(window);
    emit failed(message);
}
