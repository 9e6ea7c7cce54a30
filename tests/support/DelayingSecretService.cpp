/*
 * Runs a private dbus-daemon and, on a thread with its own GLib main context, relays the method
 * calls made on it to the Secret Service of another bus. The relay holds the Secret Service name
 * on the private bus, catches incoming calls with a connection filter, re-sends them on the
 * keyring bus, turns the keyring's answer into a reply or error for the original call and sends it
 * back; answers to CreateItem alone wait on a timer first. Signals of the keyring are emitted
 * again on the private bus. busAddress stays empty until start has read the daemon's address.
 */
#include "tests/support/DelayingSecretService.h"

#include <atomic>
#include <future>
#include <thread>

// GLib names a struct member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

namespace {

// The name taken on the private bus and addressed on the keyring bus.
constexpr const char *secretService = "org.freedesktop.secrets";

// Connects synchronously as a client of a message bus, so the connection has a unique name when it
// returns; on failure it returns null and puts GLib's message in error.
GDBusConnection *connectTo(const QString &address, QString *error)
{
    GError *failure = nullptr;
    GDBusConnection *connection = g_dbus_connection_new_for_address_sync(
        address.toUtf8().constData(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT
                             | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &failure);
    if (!connection) {
        *error = QString::fromUtf8(failure->message);
        g_error_free(failure);
    }
    return connection;
}

}

// Every GLib object is made and used on its thread, apart from filter, which GDBus calls on its
// worker thread and which only hands calls over to the relay's context.
struct DelayingSecretService::Relay
{
    // One call on its way through: the question asked on the own bus.
    struct Call
    {
        Relay *relay;
        // The filter keeps its reference to the incoming call by returning null; send releases it
        // once the answer is out.
        GDBusMessage *question;
        GDBusMessage *answer = nullptr;
    };

    explicit Relay(std::chrono::milliseconds delay) : delay(delay) { }

    // Blocks until the thread has set the promise, which happens once on each path: with an error
    // when a connection or the name fails, or empty just before the loop runs.
    QString start(const QString &ownBus, const QString &keyringBus)
    {
        std::promise<QString> started;
        std::future<QString> result = started.get_future();
        thread = std::thread([&] {
            // Pushed as the thread default, so signal callbacks and async reply callbacks made
            // from this thread are dispatched by this thread's loop.
            context = g_main_context_new();
            g_main_context_push_thread_default(context);
            QString error;
            own = connectTo(ownBus, &error);
            // The keyring bus is opened only after the own bus; a lost name drops it too, so a
            // null keyring stands for failure at any step.
            keyring = own ? connectTo(keyringBus, &error) : nullptr;
            if (keyring && !takeName(&error))
                g_clear_object(&keyring);
            if (!keyring) {
                started.set_value(error);
                g_main_context_pop_thread_default(context);
                return;
            }
            // Subscribes to every signal sent by the Secret Service name on the keyring bus,
            // whatever its path, interface or member.
            g_dbus_connection_signal_subscribe(keyring, secretService, nullptr, nullptr, nullptr, nullptr,
                                               G_DBUS_SIGNAL_FLAGS_NONE, &Relay::emitOnOwnBus, this, nullptr);
            g_dbus_connection_add_filter(own, &Relay::filter, this, nullptr);
            loop = g_main_loop_new(context, false);
            started.set_value({});
            g_main_loop_run(loop);
            g_main_context_pop_thread_default(context);
        });
        return result.get();
    }

    // loop is set only on success, so after a failed start nothing is quit and the thread has
    // already returned; quitting goes through the context because the loop runs on the relay's
    // thread.
    ~Relay()
    {
        if (loop)
            g_main_context_invoke(context, &Relay::quit, loop);
        if (thread.joinable())
            thread.join();
        if (loop)
            g_main_loop_unref(loop);
        g_clear_object(&own);
        g_clear_object(&keyring);
        if (context)
            g_main_context_unref(context);
    }

    static gboolean quit(gpointer loop)
    {
        g_main_loop_quit(static_cast<GMainLoop *>(loop));
        return G_SOURCE_REMOVE;
    }

    // Blocking RequestName with no flags; it returns false only when the call itself fails.
    bool takeName(QString *error)
    {
        GError *failure = nullptr;
        GVariant *reply = g_dbus_connection_call_sync(own, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", "RequestName",
                                                      g_variant_new("(su)", secretService, 0u), G_VARIANT_TYPE("(u)"),
                                                      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &failure);
        if (!reply) {
            *error = QString::fromUtf8(failure->message);
            g_error_free(failure);
            return false;
        }
        g_variant_unref(reply);
        return true;
    }

    // Runs on GDBus's own thread: every call but a ping goes on to the relay's thread.
    static GDBusMessage *filter(GDBusConnection *, GDBusMessage *message, gboolean incoming, gpointer self)
    {
        // Outgoing messages, replies, signals and Peer calls such as Ping pass on unchanged, so
        // GDBus answers pings itself even while answers are held back.
        if (!incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL
            || g_strcmp0(g_dbus_message_get_interface(message), "org.freedesktop.DBus.Peer") == 0)
            return message;
        auto *relay = static_cast<Relay *>(self);
        // Returning null keeps the call from GDBus's own dispatch; the Call object carries it to
        // the relay's thread.
        g_main_context_invoke(relay->context, &Relay::forward, new Call{relay, message});
        return nullptr;
    }

    static gboolean forward(gpointer data)
    {
        auto *call = static_cast<Call *>(data);
        GDBusMessage *question = call->question;
        // A new call to the Secret Service name with the question's path, interface, member and
        // body; the question itself keeps the serial and sender its answer needs.
        GDBusMessage *passed = g_dbus_message_new_method_call(secretService, g_dbus_message_get_path(question),
                                                              g_dbus_message_get_interface(question),
                                                              g_dbus_message_get_member(question));
        if (GVariant *body = g_dbus_message_get_body(question))
            g_dbus_message_set_body(passed, body);
        // Timeout -1 means GDBus's default; answered runs on the relay's thread, the thread
        // default here.
        g_dbus_connection_send_message_with_reply(call->relay->keyring, passed, G_DBUS_SEND_MESSAGE_FLAGS_NONE, -1,
                                                  nullptr, nullptr, &Relay::answered, call);
        g_object_unref(passed);
        return G_SOURCE_REMOVE;
    }

    static void answered(GObject *keyring, GAsyncResult *result, gpointer data)
    {
        auto *call = static_cast<Call *>(data);
        GError *failure = nullptr;
        GDBusMessage *reply =
            g_dbus_connection_send_message_with_reply_finish(G_DBUS_CONNECTION(keyring), result, &failure);
        if (!reply) {
            // A send that fails becomes a Failed error for the caller, with GLib's message as its
            // text.
            call->answer = g_dbus_message_new_method_error_literal(call->question, "org.freedesktop.DBus.Error.Failed",
                                                                   failure->message);
            g_error_free(failure);
        } else {
            // The keyring's error name is kept, and its body, which carries the error text,
            // replaces the empty text below.
            call->answer = g_dbus_message_get_message_type(reply) == G_DBUS_MESSAGE_TYPE_ERROR
                ? g_dbus_message_new_method_error_literal(call->question, g_dbus_message_get_error_name(reply), "")
                : g_dbus_message_new_method_reply(call->question);
            if (GVariant *body = g_dbus_message_get_body(reply))
                g_dbus_message_set_body(call->answer, body);
            g_object_unref(reply);
        }
        Relay *relay = call->relay;
        // Only answers to CreateItem are held back; every other answer goes out at once.
        if (g_strcmp0(g_dbus_message_get_member(call->question), "CreateItem") != 0) {
            send(call);
            return;
        }
        // Atomic because heldBack() reads it from the test's thread while the relay thread adds to
        // it.
        ++relay->heldBack;
        // With a delay of 2000 ms the timer fires once after 2000 ms on the relay's context, sends
        // the answer and removes itself; the context keeps the source after this unref.
        GSource *later = g_timeout_source_new(static_cast<guint>(relay->delay.count()));
        g_source_set_callback(later, [](gpointer call) { send(static_cast<Call *>(call)); return G_SOURCE_REMOVE; },
                              call, nullptr);
        g_source_attach(later, relay->context);
        g_source_unref(later);
    }

    static void send(Call *call)
    {
        // The answer was built from the question, so it goes back to the caller with the
        // question's serial as its reply serial.
        g_dbus_connection_send_message(call->relay->own, call->answer, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr,
                                       nullptr);
        g_object_unref(call->answer);
        g_object_unref(call->question);
        delete call;
    }

    // The keyring's signals (a prompt's end, changed properties) reach the clients of the own bus.
    static void emitOnOwnBus(GDBusConnection *, const gchar *, const gchar *path, const gchar *interface,
                             const gchar *member, GVariant *parameters, gpointer self)
    {
        // No destination, so every client of the own bus that listens gets the signal, with the
        // keyring's path, interface, member and arguments.
        g_dbus_connection_emit_signal(static_cast<Relay *>(self)->own, nullptr, path, interface, member, parameters,
                                      nullptr);
    }

    const std::chrono::milliseconds delay;
    std::thread thread;
    GMainContext *context = nullptr;
    GMainLoop *loop = nullptr;
    GDBusConnection *own = nullptr;
    GDBusConnection *keyring = nullptr;
    std::atomic<int> heldBack{0};
};

DelayingSecretService::DelayingSecretService(const QString &keyringBusAddress, std::chrono::milliseconds delay)
    : m_keyringBusAddress(keyringBusAddress), m_relay(std::make_unique<Relay>(delay))
{
}

DelayingSecretService::~DelayingSecretService()
{
    // The relay goes first, so its connections to the private bus close before the daemon is
    // stopped below.
    m_relay.reset();
    // The process's session bus is this one by now, and GLib ends a process whose session bus goes away.
    if (!m_busAddress.isEmpty()) {
        GDBusConnection *session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        if (session) {
            g_dbus_connection_set_exit_on_close(session, false);
            g_object_unref(session);
        }
    }
    m_bus.terminate();
    m_bus.waitForFinished();
}

QString DelayingSecretService::start()
{
    // The daemon listens on a socket inside the temporary folder and prints its address on
    // standard output, read as the first line below.
    m_bus.start("dbus-daemon", {"--session", "--nofork", "--nosyslog", "--print-address=1",
                                "--address=unix:path=" + m_folder.filePath("bus")});
    if (!m_bus.waitForStarted() || !m_bus.waitForReadyRead())
        return "dbus-daemon did not start: " + m_bus.errorString();
    m_busAddress = QString::fromUtf8(m_bus.readLine()).trimmed();
    return m_relay->start(m_busAddress, m_keyringBusAddress);
}

QString DelayingSecretService::busAddress() const
{
    return m_busAddress;
}

int DelayingSecretService::heldBack() const
{
    return m_relay->heldBack;
}
