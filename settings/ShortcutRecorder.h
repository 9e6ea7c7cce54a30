#pragma once

#include <QKeySequenceEdit>

// A global shortcut's recorder, bound to its plain setting. Global shortcuts are still to come, so it shows
// itself disabled, saying so, and records nothing yet.
class ShortcutRecorder : public QKeySequenceEdit
{
    Q_OBJECT
public:
    ShortcutRecorder(const char *name, const QString &settingsKey, const QString &accessibleName,
                     QWidget *parent = nullptr);

    QString settingsKey() const;

private:
    QString m_settingsKey;
};
