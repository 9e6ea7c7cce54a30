#pragma once

#include "upload/items/ItemHash.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

// What the preparation fixes for one upload and hands to the transport of the connection's type.
// Plain copies: a transport may read them from any thread.
struct UploadValues
{
    // The resolved connection record, its "key", and its "uploadMethod" ("scp" when absent or empty).
    QVariantMap connection;
    QString connectionKey;
    QString connectionType;

    // The local file to send: the archive of a folder, the page of converted Markdown, else the item.
    QString uploadFile;
    // The item: the page after a Markdown conversion, the folder itself for a folder; thumbnails come from here.
    QString itemPath;
    // The remote base name without extension, and the extension: "zip" for a folder, "html" for converted
    // Markdown, else the item's own (may be empty).
    QString remoteName;
    QString extension;
    // The item path as passed, split at "/", and its last component.
    QStringList originalComponents;
    QString originalFilename;
    // The type identifier of the item's extension ("public.png"); the flags below come from its MIME type.
    QString typeIdentifier;

    bool isImage = false;
    bool isPDF = false;
    bool isMovie = false;
    bool isDirectory = false;
    bool converted = false;
    // Received by the local endpoint: a private file of the program's own, removed once the upload ends.
    bool shared = false;
    // Make a landing page.
    bool landingPage = false;
    bool shortener = false;
    // "copyBeforeComplete": also copy the link when the transfer starts.
    bool copyEarly = false;
    // "appendFilehash": append "#" and the hash to copied links.
    bool appendHash = false;
    // "legacyScreenshot_remove"
    bool removeLegacyScreenshot = false;

    // SHA-256 of the item; none for a folder.
    ItemHash fileHash;
    // The landing-page template; empty without a landing page.
    QString landingTemplate;

    // The name of the uploaded file: remoteName "." extension, without the dot for a file without an extension.
    QString remoteFileName() const { return withExtension(remoteName); }
    QString withExtension(const QString &stem) const
    {
        return extension.isEmpty() ? stem : stem + QLatin1Char('.') + extension;
    }
};
