#pragma once

#include <QString>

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
    // Installs or removes, each telling the user how it went.
    void installCliAction();

private:
    void install();
    void uninstall(const QString &path);
    // The folder to install into; empty when there is none (the user was told, or declined the user folder).
    QString targetFolder();
    QString script() const;

    QString m_systemFolder;
    QString m_userFolder;
};
