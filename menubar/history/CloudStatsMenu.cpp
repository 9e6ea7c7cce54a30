/*
 * Adds a history row's statistics submenu with a disabled loading item, then replaces that item
 * with the counts or an error when the fetched reply arrives.
 */
#include "menubar/history/CloudStatsMenu.h"

#include "menubar/MenuText.h"
#include "menubar/MenubarStrings.h"
#include "menubar/history/CloudStats.h"
#include "upload/UploadStrings.h"

#include <QMenu>

namespace {

void addDisabled(QMenu *menu, const QString &text, const char *objectName)
{
    QAction *item = menu->addAction(MenuText::escaped(text));
    item->setObjectName(QString::fromLatin1(objectName));
    item->setEnabled(false);
}

void show(QMenu *submenu, const DownloadStats::Reply &stats)
{
    // Clearing first removes the loading item. An error reply, or an entry without both numbers,
    // shows the single error item.
    submenu->clear();
    const std::optional<CloudStats::Counts> counts =
        stats.error ? std::nullopt : CloudStats::counts(QJsonValue(stats.reply));
    if (!counts) {
        addDisabled(submenu, MenubarStrings::statsError, "statsError");
        return;
    }
    addDisabled(submenu, MenubarStrings::downloadsCount.arg(counts->requests), "downloads");
    addDisabled(submenu, MenubarStrings::trafficAmount.arg(CloudStats::trafficText(counts->bytes)), "traffic");
}

}

bool CloudStatsMenu::isShownFor(const QVariantMap &record)
{
    // The connection field only has to be present; connectionFor looks up its value later.
    return CloudStats::isCloud(record) && !record.value(UploadStrings::directUrl).toString().isEmpty()
        && record.contains(UploadStrings::connection);
}

// Without a connection of the account nothing is loading: the submenu says the statistics cannot be had.
void CloudStatsMenu::insert(QMenu *menu, QAction *before, const QVariantMap &record, const ConnectionStore &connections)
{
    auto *submenu = new QMenu(MenubarStrings::stats, menu);
    submenu->menuAction()->setObjectName(QStringLiteral("stats"));
    menu->insertMenu(before, submenu);
    addDisabled(submenu, MenubarStrings::loading, "loading");
    const std::optional<QVariantMap> connection = CloudStats::connectionFor(record, connections);
    if (!connection) {
        // A made-up error reply sends the no-connection case through the same error path at once.
        show(submenu, {{}, Error{QStringLiteral("Cloud"), 0, QStringLiteral("no connection")}});
        return;
    }
    // The ask function, the connection and the file name are captured by value, so the worker
    // touches neither the store nor the record. The submenu is the context, so a submenu destroyed
    // before the answer arrives never gets it.
    CloudStats::fetch(
        [ask = CloudStats::statsOf(record).file, connection = *connection, name = CloudStats::fileName(record)] {
            return ask(connection, name);
        },
        [submenu](const DownloadStats::Reply &stats) { show(submenu, stats); }, submenu);
}
