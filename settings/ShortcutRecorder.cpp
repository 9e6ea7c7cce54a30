#include "settings/ShortcutRecorder.h"

#include "settings/SettingsStrings.h"

ShortcutRecorder::ShortcutRecorder(const char *name, const QString &settingsKey, const QString &accessibleName,
                                   QWidget *parent)
    : QKeySequenceEdit(parent), m_settingsKey(settingsKey)
{
    setObjectName(QString::fromLatin1(name));
    setAccessibleName(accessibleName);
    setEnabled(false);
    setToolTip(SettingsStrings::Screenshots::shortcutsMissing);
}

QString ShortcutRecorder::settingsKey() const
{
    return m_settingsKey;
}
