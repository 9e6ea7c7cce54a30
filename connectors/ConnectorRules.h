#pragma once

#include <QString>

// What sets one connector's transport apart from another's, kept as data: every connector shares the rest. Each
// transport keeps its own.
struct ConnectorRules
{
    // Named in every message of its deletes and failures.
    QString serviceName;
    // The menu bar icon follows every percentage above 0 that is a multiple of this.
    int iconStep = 10;
    // An abort stops the running transfer; otherwise the transfer runs on and only its completion stays silent.
    bool abortStopsTransfer = true;
};
