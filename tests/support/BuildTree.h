#pragma once

#include <QString>

// What the tests take from the build folder: the programs built and the folder where they leave their pictures.
namespace BuildTree {

// <build folder>/test-output/<suite>, or test-output itself when `suite` is empty.
QString testOutput(const QString &suite = {});
QString trayProgram();
QString shareProgram();
QString webWindowsProgram();

}
