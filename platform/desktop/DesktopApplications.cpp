/*
 * Wraps GIO's application lookup. forMimeType lists the applications registered for a MIME type,
 * and open finds one by its desktop-entry id among all installed applications and launches it with
 * one file. Each GList that GIO returns is owned by a unique_ptr that unrefs every GAppInfo and
 * frees the list.
 */
#include "platform/desktop/DesktopApplications.h"

#include <algorithm>
#include <memory>

#undef signals
#include <gio/gio.h>

namespace {

using AppInfoList = std::unique_ptr<GList, void (*)(GList *)>;

void freeAppInfoList(GList *list)
{
    g_list_free_full(list, g_object_unref);
}

QString text(const char *value)
{
    return value ? QString::fromUtf8(value) : QString();
}

}

QList<DesktopApplications::Application> DesktopApplications::forMimeType(const QString &mimeType)
{
    const AppInfoList infos(g_app_info_get_all_for_type(mimeType.toUtf8().constData()), freeAppInfoList);
    QList<Application> applications;
    for (GList *item = infos.get(); item; item = item->next) {
        auto *info = static_cast<GAppInfo *>(item->data);
        const QString id = text(g_app_info_get_id(info));
        // Entries without an id, and entries GIO says should not be shown (for example NoDisplay),
        // are left out.
        if (!id.isEmpty() && g_app_info_should_show(info))
            applications.append({id, text(g_app_info_get_display_name(info))});
    }
    std::sort(applications.begin(), applications.end(),
              [](const Application &a, const Application &b) { return a.name.localeAwareCompare(b.name) < 0; });
    return applications;
}

bool DesktopApplications::open(const QString &id, const QString &path, QString *error)
{
    const AppInfoList infos(g_app_info_get_all(), freeAppInfoList);
    const QByteArray wanted = id.toUtf8();
    for (GList *item = infos.get(); item; item = item->next) {
        auto *info = static_cast<GAppInfo *>(item->data);
        if (wanted != g_app_info_get_id(info))
            continue;
        GFile *file = g_file_new_for_path(path.toUtf8().constData());
        // A one-element list on the stack, because launching takes a list of files.
        GList files{file, nullptr, nullptr};
        GError *failure = nullptr;
        const bool launched = g_app_info_launch(info, &files, nullptr, &failure);
        g_object_unref(file);
        if (!launched && error)
            *error = failure ? text(failure->message) : QString();
        if (failure)
            g_error_free(failure);
        return launched;
    }
    if (error)
        *error = QStringLiteral("No application %1 is installed.").arg(id);
    return false;
}
