#pragma once

#include "platform/screen/ScreenshotWatch.h"

#include <QString>
#include <QStringList>

// Uploads the screenshots the desktop's own tools save while "legacyScreenshot_enabled" is on. Linux marks no file
// as a screen capture, so the screenshot folder is watched: "legacyScreenshot_directory" (a path, as UTF-8 data),
// else the pictures folder and its "Screenshots" folder.
class SystemScreenshotDetection
{
public:
    SystemScreenshotDetection();

    // Starts or stops the watch as the settings say. The watch of an unchanged folder carries on, so a screenshot
    // that is still being written when the application is activated is not lost.
    void reloadObserverStatus();
    // Ends the watch when the application terminates.
    void stopQuery();
    // A new screenshot in the watched folder, of the size it settled at: a private copy of it is uploaded with the
    // legacy-screenshot and screenshot flags when it was made less than 60 seconds ago and is not the one uploaded
    // last. A name that no longer leads to a regular file of the user's of that size is skipped.
    void queryUpdated(const QString &path, qint64 size);

    QString mostRecentScreenshotFilename() const;
    QStringList watchedFolders() const;

private:
    static QStringList screenshotFolders();
    static QStringList defaultFolders();

    ScreenshotWatch m_watch;
    QString m_mostRecentScreenshotFilename;
    bool m_missingFolderReported = false;
};
