#pragma once

#include <QString>

// The desktop's file manager.
class FileManager
{
public:
    // Shows the file selected in a file-manager window; without a file manager that can, opens its folder.
    static void reveal(const QString &path);
};
