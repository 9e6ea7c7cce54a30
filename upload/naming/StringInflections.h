#pragma once

#include <QString>

// Text operations for remote names and query values.
class StringInflections
{
public:
    // Every run of characters that are neither Unicode word characters nor "." becomes one "-";
    // no lower-casing, no trimming: "My File (1)" -> "My-File-1-".
    static QString slugalize(const QString &text);
    // Percent-encoding of the UTF-8 bytes for query components; a space becomes "+".
    static QString urlencode(const QString &text);
};
