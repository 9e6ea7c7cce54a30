#pragma once

#include "core/history/Upload.h"

#include <QString>
#include <QVariantMap>

#include <functional>

class QMenu;
class QWidget;

// What a user can do with one finished upload, in the popover's rows and in the history window alike: open and copy
// its links, share it, open its tracking page, make an access-restricted link and delete it from its server.
class UploadActions
{
public:
    // The features these actions hand over to; one left empty is shown disabled, saying it is not available yet.
    struct Services
    {
        // Deletes the upload's file from its server; finished(true) once the entry may leave the history: the server
        // confirmed the delete, or no connection here can delete the file any more.
        std::function<void(const QVariantMap &record, std::function<void(bool removeEntry)> finished)>
            deleteFromServer;
        // Shortens a link with the user's shortener; done gets the short link, or an empty text when it failed.
        std::function<void(const QString &url, std::function<void(const QString &shortUrl)> done)> shorten;
        // Opens the window that makes an access-restricted link for the upload.
        std::function<void(const Upload &upload, const QVariantMap &record)> createAccessRestrictedUrl;
    };
    // Where a delete comes from: the history window asks first for an upload whose removal may fail silently.
    enum class Confirm { No, WhenUnsure };

    static void setServices(Services services);
    static const Services &services();

    static void open(const QVariantMap &record);
    static void copyUrl(const QVariantMap &record);
    static void copyDirectUrl(const QVariantMap &record);
    static void copyAccessRestrictedUrl(const Upload &upload, const QVariantMap &record);
    static void openTracking(const Upload &upload);
    static void createAccessRestrictedUrl(const Upload &upload, const QVariantMap &record);
    static void shareByEmail(const QVariantMap &record);
    static void deleteFromServer(const QVariantMap &record, Confirm confirm);

    // The delete entry's title for the record's kind of server.
    static QString deleteTitle(const QVariantMap &record);
    // The row menu of a finished upload. Its items do their work after the menu has closed, unless parent (the view
    // that opens it) is gone by then.
    static QMenu *menu(const Upload &upload, const QVariantMap &record, Confirm confirm, QWidget *parent);

private:
    static void copy(const QString &url, const QString &notice, bool shorten);
    static bool needsConfirmation(const QVariantMap &record);
    static void startDelete(const QVariantMap &record);
    static void removeFromHistory(const QString &identifier);
};
