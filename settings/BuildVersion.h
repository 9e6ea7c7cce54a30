#pragma once

#include <QString>

// The program's version as the build gives it: the short version ("4.0") and the build number.
class BuildVersion
{
public:
    static QString shortVersion();
    static QString build();
};
