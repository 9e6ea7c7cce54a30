#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

class SecureDefaults;
class UserDefaults;

// Takes the preferences of the previous major version over from its property-list file, at the place a copied
// Mac Library folder has in the home or in a file the user chooses. Only the settings a user makes are taken:
// run-time flags, markers and unknown keys stay behind, and so do encrypted values this installation's secret
// cannot read.
class PreferencesImport
{
public:
    // The settings the import takes, by how they are stored.
    struct Settings
    {
        QStringList plain;
        QStringList encrypted;
    };
    using Chosen = std::function<void(const QString &path)>;
    // Opens the panel in the folder given and returns; chosen runs once the user has chosen a file, not on cancel.
    using FileChooser = std::function<void(const QString &folder, Chosen chosen)>;

    // Real files hold a few kilobytes; a larger one is not read, since reading takes time and memory by its size.
    static constexpr qint64 largestFile = 256 * 1024;

    PreferencesImport(SecureDefaults &settings, Settings importable, FileChooser chooser);

    // $HOME/Library/Preferences/net.quorvo.Ferrywing.plist
    static QString defaultPath();
    // The popover offers the import while the file is at its default place and was not imported.
    static bool isOffered(const SecureDefaults &settings);

    void importFerrywing3Preferences();
    void importWithPreferences(const QVariantMap &preferences);

private:
    static std::optional<QVariantMap> read(const QString &path);
    void importChosenFile(const QString &path);
    // Empty when the value is taken, else why not.
    QString refusal(const QString &key, const QVariant &value) const;

    SecureDefaults &m_settings;
    Settings m_importable;
    FileChooser m_chooser;
};
