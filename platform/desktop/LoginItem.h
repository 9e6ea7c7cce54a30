#pragma once

#include <QString>

// A program started when the user logs in: an XDG autostart entry "<name>.desktop" in $XDG_CONFIG_HOME/autostart
// whose Exec line runs the program by its full path, and whose TryExec makes an entry left once the program is gone
// do nothing. The entry is never read or written through a symbolic link: a link at its
// place counts as no entry, and switching on replaces the link itself, never its target.
class LoginItem
{
public:
    // How the desktop's start-up settings show the entry; without a title, the program's file name stands.
    struct Description
    {
        QString title;
        QString comment;
        QString icon;
    };

    LoginItem(const QString &name, const QString &program, const Description &description = {});

    // True when the entry exists, runs this program and is not switched off by the desktop ("Hidden",
    // "X-GNOME-Autostart-enabled").
    bool isEnabled() const;
    // Writes the entry atomically (true) or removes it (false); false and errorString() when that failed.
    bool setEnabled(bool enabled);
    QString errorString() const { return m_error; }

    QString entryPath() const;

private:
    bool writeEntry();
    bool removeEntry();

    QString m_name;
    QString m_program;
    Description m_description;
    QString m_error;
};
