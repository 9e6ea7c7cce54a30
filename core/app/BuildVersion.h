#pragma once

#include <QString>

// The program's version as the build gives it: the short version ("4.0") and the build number (the source's commit
// count, or the build date where the source was no git checkout).
class BuildVersion
{
public:
    static QString shortVersion();
    static QString build();
};
