#pragma once

#include <QKeyCombination>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <optional>

class SecureDefaults;

// Ties settings keys to actions: the shortcut stored under a key (CoreSettings::shortcut) is taken as a system-wide hot key, follows every
// later change of the key, and runs the action when pressed. The description names the action where the desktop
// lists the shortcut.
class ShortcutBinder : public QObject
{
    Q_OBJECT
public:
    using Action = std::function<void()>;

    explicit ShortcutBinder(SecureDefaults &settings);
    ~ShortcutBinder() override;

    // A key already tied is tied again, so binding is safe to repeat.
    void bind(const QString &defaultsKey, const QString &description, Action action);
    // Releases the key's hot key, if any, and stops following the key.
    void unbind(const QString &defaultsKey);

private:
    struct Tie {
        int observer = 0;
        QString description;
        Action action;
        std::optional<QKeyCombination> registered;
    };

    void follow(const QString &defaultsKey);

    SecureDefaults &m_settings;
    std::map<QString, Tie> m_ties;
};
