#include "settings/ShortcutRecorder.h"

#include "core/CoreSettings.h"
#include "core/shortcuts/HotKeyHolders.h"
#include "core/shortcuts/QVShortcut.h"
#include "core/SecureDefaults.h"
#include "platform/shortcuts/HotKeys.h"
#include "platform/plist/UserDefaults.h"
#include "settings/GnomeShortcutOffer.h"
#include "settings/SettingsStrings.h"

#include <QToolTip>

ShortcutRecorder::ShortcutRecorder(const char *name, const QString &settingsKey, const QString &accessibleName,
                                   QWidget *parent)
    : QKeySequenceEdit(parent), m_settingsKey(settingsKey), m_holder(settingsKey)
{
    setObjectName(QString::fromLatin1(name));
    setAccessibleName(accessibleName);
    setClearButtonEnabled(true);
    if (!settingsKey.isEmpty()) {
        setShortcutData(SecureDefaults::shared().value(CoreSettings::shortcut(settingsKey)));
        showMeansOfCommand();
        connect(&HotKeys::shared(), &HotKeys::meansChanged, this, &ShortcutRecorder::showMeansOfCommand);
    }
    // The edit also reports a finish each time it loses the focus, as when the GNOME offer's window opens: only a
    // finish after keys were pressed ends a recording.
    connect(this, &QKeySequenceEdit::editingFinished, this, [this] {
        if (m_recording)
            finishRecording();
    });
    // The clear button empties the sequence without finishing an edit.
    connect(this, &QKeySequenceEdit::keySequenceChanged, this, [this](const QKeySequence &sequence) {
        if (sequence.isEmpty() && !m_recording && !m_shortcutData.isEmpty())
            finishRecording();
    });
}

// A recorder deleted with the focus gets no focus-out event of its own.
ShortcutRecorder::~ShortcutRecorder()
{
    if (hasFocus())
        HotKeys::shared().setSuspended(false);
}

QString ShortcutRecorder::settingsKey() const
{
    return m_settingsKey;
}

void ShortcutRecorder::setHolder(const QString &holder)
{
    m_holder = holder;
}

QByteArray ShortcutRecorder::shortcutData() const
{
    return m_shortcutData;
}

void ShortcutRecorder::setShortcutData(const QByteArray &data)
{
    m_shortcutData = data;
    const std::optional<QVShortcut> shortcut = QVShortcut::unarchive(data);
    setKeySequence(shortcut ? shortcut->keySequence() : QKeySequence());
}

void ShortcutRecorder::keyPressEvent(QKeyEvent *event)
{
    m_recording = true;
    QKeySequenceEdit::keyPressEvent(event);
}

void ShortcutRecorder::focusInEvent(QFocusEvent *event)
{
    HotKeys::shared().setSuspended(true);
    QKeySequenceEdit::focusInEvent(event);
}

void ShortcutRecorder::focusOutEvent(QFocusEvent *event)
{
    HotKeys::shared().setSuspended(false);
    QKeySequenceEdit::focusOutEvent(event);
}

QString ShortcutRecorder::refusalOf(const std::optional<QVShortcut> &recorded) const
{
    if (!recorded)
        return {};
    if (!recorded->isAllowed())
        return SettingsStrings::General::shortcutRefused;
    if (const std::optional<QString> taken = HotKeyHolders::shared().heldByAnother(recorded->combination(), m_holder))
        return SettingsStrings::General::shortcutTaken.arg(*taken);
    return {};
}

// Where no program can take keys, the tip says how the command's shortcut can still work everywhere.
void ShortcutRecorder::showMeansOfCommand()
{
    if (HotKeys::shared().available())
        setToolTip(QString());
    else if (GnomeShortcutOffer::applies())
        setToolTip(SettingsStrings::General::shortcutsThroughGnome.arg(m_settingsKey));
    else
        setToolTip(SettingsStrings::General::shortcutsNeedDesktop.arg(m_settingsKey));
}

// Only the first combination counts; one a shortcut may not use, or one that runs something else already, brings
// the earlier shortcut back: a press could run only one of the two.
void ShortcutRecorder::finishRecording()
{
    m_recording = false;
    const std::optional<QVShortcut> recorded = QVShortcut::fromKeySequence(keySequence());
    if (const QString refusal = refusalOf(recorded); !refusal.isEmpty()) {
        QToolTip::showText(mapToGlobal(rect().bottomLeft()), refusal, this);
        setShortcutData(m_shortcutData);
        return;
    }
    const QByteArray data = recorded ? recorded->archive() : QByteArray();
    setShortcutData(data);
    if (m_settingsKey.isEmpty())
        return;
    const Setting<QByteArray> setting = CoreSettings::shortcut(m_settingsKey);
    if (recorded)
        SecureDefaults::shared().setValue(setting, data);
    else
        SecureDefaults::shared().defaults().remove(setting.key);
    GnomeShortcutOffer::recorded(m_settingsKey, recorded, this);
}
