#pragma once

#include <QString>

// The type identifiers that landing pages show for a file ("public.png", "com.adobe.pdf", ...), the names other
// installations of the program put into their pages, found here through the file's MIME type.
class TypeIdentifiers
{
public:
    // By the file name's extension; "public.data" for a type the table does not know.
    static QString forFileName(const QString &fileName);
    // "public.data" for a type the table does not know (aliases of a known type count as known).
    static QString forMimeType(const QString &mimeType);
};
