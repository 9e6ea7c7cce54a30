#pragma once

#include <QList>
#include <QString>

// The desktop's installed applications, as their desktop entries describe them.
class DesktopApplications
{
public:
    struct Application
    {
        QString id;  // the desktop entry's id, e.g. "org.gnome.eog.desktop"
        QString name;
        bool operator==(const Application &) const = default;
    };

    // The applications that say they open files of the MIME type, sorted by name.
    static QList<Application> forMimeType(const QString &mimeType);
    // Starts the application of the desktop entry with the file; false when there is no such entry or it fails.
    static bool open(const QString &id, const QString &path, QString *error = nullptr);
};
