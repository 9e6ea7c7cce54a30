/*
 * Imports the preferences property list of the previous major version into the defaults.
 * importFerrywing3Preferences tries the file at its default place first. If that cannot be read,
 * it opens a chooser and imports the chosen file after checking its name. read bounds the size and
 * requires a dictionary. importWithPreferences copies the keys refusal lets through, then marks
 * the import done and shows a success alert.
 */
#include "core/upgrade/PreferencesImport.h"

#include "core/CoreEvents.h"
#include "core/CoreSettings.h"
#include "core/CoreStrings.h"
#include "core/SecureDefaults.h"
#include "platform/desktop/Alert.h"
#include "platform/base/Log.h"
#include "platform/plist/PropertyList.h"
#include "platform/plist/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

PreferencesImport::PreferencesImport(SecureDefaults &settings, Settings importable, FileChooser chooser)
    : m_settings(settings), m_importable(std::move(importable)), m_chooser(std::move(chooser))
{
}

QString PreferencesImport::defaultPath()
{
    return QDir::home().filePath(CoreStrings::Ferrywing3::preferencesFolder + QLatin1Char('/')
                                 + CoreStrings::Ferrywing3::preferencesFile);
}

bool PreferencesImport::isOffered(const SecureDefaults &settings)
{
    return QFileInfo::exists(defaultPath()) && !settings.value(CoreSettings::ferrywing3PreferencesImported);
}

void PreferencesImport::importFerrywing3Preferences()
{
    // The popover is closed before any panel or alert opens.
    CoreEvents::closePopover();
    // A missing, oversized or non-dictionary file all give nullopt here, and each of them leads to
    // the chooser.
    if (const std::optional<QVariantMap> preferences = read(defaultPath())) {
        importWithPreferences(*preferences);
        return;
    }
    const QString folder = QFileInfo(defaultPath()).path();
    // The chooser starts in the default file's folder when that exists, else in the home folder.
    // The callback captures this, so this object must stay alive until a file is chosen.
    m_chooser(QFileInfo(folder).isDir() ? folder : QDir::homePath(),
              [this](const QString &chosen) { importChosenFile(chosen); });
}

void PreferencesImport::importChosenFile(const QString &path)
{
    using namespace CoreStrings::Ferrywing3;
    // Only a file with exactly the default file name is accepted, whatever folder it lies in.
    if (QFileInfo(path).fileName() != preferencesFile) {
        Alert::show({wrongFile, wrongFileDetail});
        return;
    }
    if (const std::optional<QVariantMap> preferences = read(path))
        importWithPreferences(*preferences);
    else
        Alert::show({unreadable, {}});
}

std::optional<QVariantMap> PreferencesImport::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Reading one byte past the limit tells a file of exactly 256 KiB, which is accepted, from a
    // larger one without reading the rest.
    const QByteArray bytes = file.read(largestFile + 1);
    if (bytes.size() > largestFile) {
        FW_LOG_WARNING(QStringLiteral("Not importing %1: a preferences file holds no more than %2 bytes")
                           .arg(path)
                           .arg(largestFile));
        return std::nullopt;
    }
    const std::optional<QVariant> contents = PropertyList::read(bytes);
    // A property list whose root is an array or a single value is rejected like one that does not
    // parse.
    if (!contents || contents->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    FW_LOG_INFO(QStringLiteral("Importing Ferrywing 3 preferences from %1").arg(path));
    return contents->toMap();
}

void PreferencesImport::importWithPreferences(const QVariantMap &preferences)
{
    UserDefaults &defaults = m_settings.defaults();
    for (auto entry = preferences.cbegin(); entry != preferences.cend(); ++entry) {
        const QString why = refusal(entry.key(), entry.value());
        // Accepted values go into the defaults unchanged, so encrypted ones stay encrypted;
        // refused keys are only logged.
        if (why.isEmpty())
            defaults.setObject(entry.key(), entry.value());
        else
            FW_LOG_WARNING(QStringLiteral("Preferences import skipped \"%1\": %2").arg(entry.key(), why));
    }
    // The done flag and the success alert follow even when every key was refused.
    m_settings.setValue(CoreSettings::ferrywing3PreferencesImported, true);
    defaults.synchronize();
    using namespace CoreStrings::Ferrywing3;
    AlertRequest success{imported, importedDetail};
    success.informational = true;
    Alert::show(success);
}

// Run-time flags and markers belong to the installation that wrote them, and a value this installation cannot
// decrypt would only read as missing.
QString PreferencesImport::refusal(const QString &key, const QVariant &value) const
{
    // Plain keys are taken without looking at their value; any other key must be listed as
    // encrypted and must decrypt with this installation's secret.
    if (m_importable.plain.contains(key))
        return {};
    if (!m_importable.encrypted.contains(key))
        return QStringLiteral("not a setting Ferrywing imports");
    if (!m_settings.decrypt(value, key).isValid())
        return QStringLiteral("does not decrypt with this installation's secret");
    return {};
}
