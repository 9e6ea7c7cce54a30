/*
 * Adds, finds and removes GNOME custom keyboard shortcuts through GSettings. Each entry is a
 * relocatable settings object under a path made from the id, and the media-keys list names the
 * paths the settings daemon reads. Every public call first checks available(), since opening an
 * uninstalled schema ends the process. put writes the entry and then lists its path; remove
 * unlists it and then resets the entry.
 */
#include "platform/shortcuts/GnomeCustomShortcuts.h"

// GLib names a struct field "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <memory>
#include <vector>

namespace {

const char *const listSchema = "org.gnome.settings-daemon.plugins.media-keys";
const char *const entrySchema = "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding";
const char *const listKey = "custom-keybindings";
// The keys of an entry, in the order put() writes its values.
const char *const entryKeys[] = {"name", "command", "binding"};

struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using Settings = std::unique_ptr<GSettings, ObjectUnref>;

// Opening a schema that is not installed ends the process, so every use checks first.
bool installed(const char *schemaId)
{
    GSettingsSchemaSource *source = g_settings_schema_source_get_default();
    // The lookup is recursive, so schemas from parent sources count. Only existence matters, so
    // the schema is released at once.
    GSettingsSchema *schema = source ? g_settings_schema_source_lookup(source, schemaId, TRUE) : nullptr;
    if (schema)
        g_settings_schema_unref(schema);
    return schema != nullptr;
}

QByteArray entryPath(const QString &id)
{
    // For the id "toggle" this gives ".../custom-keybindings/ferrywing-toggle/". A relocatable
    // schema's path must end in a slash, and the prefix keeps these entries apart from the user's.
    return QByteArrayLiteral("/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/ferrywing-")
        + id.toUtf8() + '/';
}

QByteArrayList paths(GSettings *list)
{
    QByteArrayList result;
    gchar **values = g_settings_get_strv(list, listKey);
    // GLib returns a null-terminated array, which is copied here and then freed.
    for (gchar **value = values; value && *value; ++value)
        result.append(QByteArray(*value));
    g_strfreev(values);
    return result;
}

bool setPaths(GSettings *list, const QByteArrayList &values)
{
    std::vector<const gchar *> pointers;
    for (const QByteArray &value : values)
        pointers.push_back(value.constData());
    // g_settings_set_strv needs the terminating null. The pointers stay valid because values
    // outlives the call. The result is false when the key cannot be written.
    pointers.push_back(nullptr);
    return g_settings_set_strv(list, listKey, pointers.data());
}

Settings listSettings()
{
    // Callers must have checked installed() first.
    return Settings(g_settings_new(listSchema));
}

}

bool GnomeCustomShortcuts::available()
{
    const QStringList desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'));
    // XDG_CURRENT_DESKTOP may list several names, such as "ubuntu:GNOME", and GNOME is matched in
    // any case.
    return desktops.contains(QStringLiteral("GNOME"), Qt::CaseInsensitive) && installed(listSchema)
        && installed(entrySchema);
}

bool GnomeCustomShortcuts::contains(const QString &id)
{
    // Only the listing is checked, not the entry's values.
    return available() && paths(listSettings().get()).contains(entryPath(id));
}

// The entry is complete before its path is listed, as the settings daemon reads it when the path appears.
bool GnomeCustomShortcuts::put(const QString &id, const QString &name, const QStringList &command,
                               const QString &binding)
{
    if (!available())
        return false;
    const QByteArray path = entryPath(id);
    const Settings entry(g_settings_new_with_path(entrySchema, path.constData()));
    const QByteArray values[] = {name.toUtf8(), commandLine(command).toUtf8(), binding.toUtf8()};
    for (std::size_t i = 0; i < std::size(entryKeys); ++i) {
        // A failing key stops before the path is listed, so the list never names an entry whose
        // keys were not all written.
        if (!g_settings_set_string(entry.get(), entryKeys[i], values[i].constData()))
            return false;
    }
    const Settings list = listSettings();
    QByteArrayList listed = paths(list.get());
    // An entry already listed has just been rewritten in place; appending it again would duplicate
    // the path.
    if (listed.contains(path))
        return true;
    listed.append(path);
    return setPaths(list.get(), listed);
}

void GnomeCustomShortcuts::remove(const QString &id)
{
    if (!available())
        return;
    const QByteArray path = entryPath(id);
    const Settings list = listSettings();
    QByteArrayList listed = paths(list.get());
    // The list is written only when the path was in it. The entry's keys are reset to their
    // defaults either way.
    if (listed.removeAll(path) > 0)
        setPaths(list.get(), listed);
    const Settings entry(g_settings_new_with_path(entrySchema, path.constData()));
    for (const char *key : entryKeys)
        g_settings_reset(entry.get(), key);
}

QString GnomeCustomShortcuts::commandLine(const QStringList &command)
{
    QStringList quoted;
    for (const QString &argument : command) {
        // g_shell_quote wraps each argument in single quotes, so ["ferrywing", "--show"] becomes
        // "'ferrywing' '--show'".
        const std::unique_ptr<gchar, decltype(&g_free)> text(g_shell_quote(argument.toUtf8().constData()), &g_free);
        quoted.append(QString::fromUtf8(text.get()));
    }
    return quoted.join(QLatin1Char(' '));
}
