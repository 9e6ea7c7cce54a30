/*
 * Gives the version and build number compiled in through build macros.
 */
#include "core/app/BuildVersion.h"

QString BuildVersion::shortVersion()
{
    return QStringLiteral(FERRYWING_SHORT_VERSION);
}

QString BuildVersion::build()
{
    return QStringLiteral(FERRYWING_BUILD_NUMBER);
}
