#pragma once

#include "upload/contract/ConnectorExport.h"
#include "upload/contract/ConnectorForm.h"
#include "upload/contract/DownloadStats.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QVTransport;

// What the program outside a service's folder needs to know of one connection type: each service describes its types in
// connectors/<service>/ and app/ registers them (upload/contract/ConnectorRegistry.h). Only data and the transport's
// factory: the layers that read it (upload, menu bar, settings) stay apart from the services. Members left out of a
// descriptor are empty or false.
struct ConnectorDescriptor
{
    // The settings' add menu: the item's tag, its title and the button's object and accessible names.
    struct AddItem
    {
        int tag = -1;
        QString title = {};
        QString button = {};
        QString accessibleName = {};
    };

    // The records' "uploadMethod".
    QString type = {};
    AddItem addItem = {};

    // The kind of keychain secret its form keeps (core/connections/ConnectionKeychain.h); empty when a sign-in keeps its own.
    QString secretKind = {};
    // The keychain accounts a sign-in keeps for a connection (core/connections/ConnectionKeychain.h); they go with it.
    std::function<QStringList(const QString &connectionKey)> signInAccounts = {};
    // What must be in a record before anything is sent: these fields filled and, when secretRequired, the secret.
    QStringList requiredFields = {};
    bool secretRequired = false;
    // Whether a connection test goes on to the transport after "Credentials found...".
    bool hasConnectionTest = false;
    // The product's own storage service: the type a new product-cloud connection gets.
    bool productCloud = false;
    // Its uploads never get a landing page, whatever the settings and the chooser say.
    bool noLandingPage = false;

    // The keys of its own that it adds to an upload's record and a delete or the statistics read: history sync
    // carries them to the user's other machines.
    QStringList recordKeys = {};
    // Where its connections sign in to an account: an upload's record names the account under uploadKey, a
    // connection's record under connectionField. An upload from another machine whose connection is not here goes
    // through this machine's connection to the same account (SameAccount). Empty where connections have no account.
    struct Account
    {
        QString uploadKey = {};
        QString connectionField = {};
    };
    Account account = {};

    // The history row's delete: the menu item (empty for the general one), and whether the server reports a failed
    // delete; where it may not, the user confirms first.
    QString deleteTitle = {};
    bool reportsDeletes = false;

    // The connection chooser's image names and the settings' badge.
    QString smallImage = {};
    QString bigImage = {};
    QString badgeLabel = {};
    QColor badgeColour = {};

    // What the popover's rows and the history's "Stats" submenu show of its uploads; empty where it counts nothing.
    DownloadStats downloadStats = {};

    // Its page in the connection editor and its form in an export file.
    ConnectorForm form = {};
    ConnectorExport exportFile = {};

    // The transport the upload engine drives for the type; each call makes a new one.
    std::function<std::shared_ptr<QVTransport>()> transport = {};
};
