#pragma once

#include <QString>

// Comparisons of local paths by what they point to, so "..", doubled slashes and links cannot mislead them.
class LocalPaths
{
public:
    // The existing path lies below folder (at a path boundary, after resolving links).
    static bool isInside(const QString &path, const QString &folder);
};
