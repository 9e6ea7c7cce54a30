#pragma once

#include <QString>
#include <QStringList>

// Every upload keeps what it makes and sends (the archive of a folder, a converted page, the copies, a landing page)
// in a fresh private folder of its own inside the application-support folder, named by 32 random letters and digits,
// so no name of an upload can meet a file that is not its own.
class UploadStaging
{
public:
    struct Folder
    {
        QString path;  // without a trailing "/"; empty when the folder could not be made
        QString error;
    };

    // A new folder that only the user can enter.
    static Folder makeFolder();
    // The staging folders there are now, of running uploads or of earlier runs.
    static QStringList existingFolders();
    // Removes the folders that uploads of an earlier run left behind when they were cut off (a crash, a kill).
    // At start-up, before any upload begins.
    static void removeLeftovers();
};
