#pragma once

#include <QString>

#include <functional>

class QObject;

// Installs and removes the command-line tool "fw". Its place is "/usr/local/bin/fw"; a user who may not write
// there is offered ~/.local/bin instead. Removing takes away only a file that is our script.
class CliInstaller
{
public:
    // The folders to install into; the defaults are "/usr/local/bin" and ~/.local/bin.
    CliInstaller(QString systemFolder, QString userFolder);
    static CliInstaller standard();

    // The tool's path when installed in either folder (the system's first); empty otherwise.
    QString installedPath() const;
    bool isCliInstalled() const;
    using Done = std::function<void()>;
    // Installs or removes, each telling the user how it went. done runs once the tool is in place or gone or the
    // user declined, which may be after a question: then not at all once context is deleted.
    void installCliAction(const Done &done, QObject *context);

private:
    void install(const Done &done, QObject *context) const;
    void installIntoUserFolder() const;
    void installInto(const QString &folder) const;
    void uninstall(const QString &path);
    QString script() const;

    QString m_systemFolder;
    QString m_userFolder;
};
