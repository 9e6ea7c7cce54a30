#pragma once

#include <QPixmap>
#include <QString>
#include <QVariantMap>

// The image of a connection by its "uploadMethod": a small one for lists and a big one for the chooser's tiles.
// An unknown method has none.
class ConnectionImage
{
public:
    static QString smallImageForConnection(const QVariantMap &record);
    static QString bigImageForConnection(const QVariantMap &record);
    // The named image drawn at size; null for an empty name.
    static QPixmap pixmap(const QString &name, const QVariantMap &record, int size);
};
