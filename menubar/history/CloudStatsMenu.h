#pragma once

#include <QVariantMap>

class ConnectionStore;
class QAction;
class QMenu;

// The "Stats" submenu of a Ferrywing Cloud upload in the history's row menu: "Loading..." until the service answers,
// then the file's downloads and traffic, or that they could not be loaded.
class CloudStatsMenu
{
public:
    // An upload to Ferrywing Cloud, with a direct link and a connection.
    static bool isShownFor(const QVariantMap &record);
    // Inserts the submenu before the item given and asks for the statistics.
    static void insert(QMenu *menu, QAction *before, const QVariantMap &record, const ConnectionStore &connections);
};
