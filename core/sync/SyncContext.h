#pragma once

#include "core/history/QVUpload.h"

#include <QString>

#include <functional>

class HistoryStore;
class SecureDefaults;
class UserDefaults;

// What history sync works on: one machine's settings, history, files and keychain items. The program has one;
// tests make several, each a machine of its own.
struct SyncContext
{
    UserDefaults &defaults;  // the plain settings
    SecureDefaults &secureDefaults;
    HistoryStore &history;
    QString applicationSupport;  // with the trailing "/"
    QString keychainService;     // the service of the "sync" items
    QString node;                // the "Node" header: this computer's name, slugalized
    QString serial;              // the "Serial" header; empty leaves it out
    std::function<bool()> internetConnection;
    std::function<QString()> customLandingPage;
    std::function<void(const QString &html)> saveCustomLandingPage;
    int requestTimeoutSeconds = 500;
    int millisecondsPerSecond = 1000;  // tests shorten the pull interval
    // What a delete pulled from another machine needs to delete the entry's file from its server too, as the history
    // does; empty: the delete only removes the entry.
    std::function<QVUpload::Services()> deleteServices = {};
};
