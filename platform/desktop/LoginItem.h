#pragma once

#include <QString>

// A program started when the user logs in: an XDG autostart entry "<name>.desktop" in $XDG_CONFIG_HOME/autostart
// whose Exec line runs the program. The entry is never read or written through a symbolic link: a link at its
// place counts as no entry, and switching on replaces the link itself, never its target.
class LoginItem
{
public:
    LoginItem(const QString &name, const QString &program);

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
    QString m_error;
};
