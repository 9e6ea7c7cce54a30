#pragma once

#include <QString>

// The desktop's file manager.
class FileViewer
{
public:
    // Opens the file's folder with the file selected (org.freedesktop.FileManager1); where no file manager answers
    // that call, opens the folder.
    static void reveal(const QString &path);
};
