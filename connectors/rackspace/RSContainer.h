#pragma once

#include <QJsonArray>
#include <QList>
#include <QString>

// One container of a Cloud Files account, as the account listing names it.
struct RSContainer
{
    QString name;
    quint64 count = 0;
    quint64 bytes = 0;

    // In listing order; keys the container has no field for are passed over, entries that are no objects too.
    static QList<RSContainer> arrayFromJSONDictionaries(const QJsonArray &list);
};
