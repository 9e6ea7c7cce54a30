#pragma once

#include <QJsonArray>
#include <QList>
#include <QString>

// A container as the CDN management listing names it: whether it is published and under which addresses.
struct RSCDNContainer
{
    QString name;
    bool cdn_enabled = false;
    qint64 ttl = 0;
    bool log_retention = false;
    QString cdn_uri;
    QString cdn_ssl_uri;
    QString cdn_streaming_uri;
    QString cdn_ios_uri;

    // In listing order; keys the container has no field for are passed over, entries that are no objects too.
    static QList<RSCDNContainer> arrayFromJSONDictionaries(const QJsonArray &list);
};
