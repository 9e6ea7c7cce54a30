#include "tests/support/BuildTree.h"

// The build folder's paths come in as definitions of this file alone: every file compiled with such a path misses the
// compiler cache in a build folder of another name, as each CI run's clone is.
namespace BuildTree {

QString testOutput(const QString &suite)
{
    const QString root = QStringLiteral(FW_TEST_OUTPUT_ROOT);
    return suite.isEmpty() ? root : root + QLatin1Char('/') + suite;
}

QString trayProgram() { return QStringLiteral(FW_TRAY_PROGRAM); }

QString shareProgram() { return QStringLiteral(FW_SHARE_PROGRAM); }

QString webWindowsProgram() { return QStringLiteral(FW_WEBWINDOWS_PROGRAM); }

}
