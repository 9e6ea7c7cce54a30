/*
 * Starts the ferrywing binary from the helper's own directory unless an instance already runs,
 * then exits with 0.
 */
#include "login-helper/QVAppDelegate.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QVAppDelegate delegate(QCoreApplication::applicationDirPath() + QStringLiteral("/ferrywing"));
    delegate.applicationDidFinishLaunching();
    return 0;
}
