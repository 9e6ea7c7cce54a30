#pragma once

#include <QString>

// One object of a container: its name (which may contain "/"), the type it is stored with, and the "ETag" the
// service gave its last upload.
struct RSStorageObject
{
    QString name;
    QString content_type;
    QString etag;
};
