#pragma once

#include "core/shortcuts/QVShortcut.h"

#include <QByteArray>
#include <QKeySequenceEdit>

#include <optional>

// Records one system-wide shortcut, kept in its stored form. With a settings key it shows and stores the plain
// setting of a command itself, and on GNOME offers the command's shortcut to the desktop's keyboard settings;
// without one its owner reads and sets the stored form.
class ShortcutRecorder : public QKeySequenceEdit
{
    Q_OBJECT
public:
    ShortcutRecorder(const char *name, const QString &settingsKey, const QString &accessibleName,
                     QWidget *parent = nullptr);
    ~ShortcutRecorder() override;

    QString settingsKey() const;
    // Whose hot key the recorder records (GlobalShortcuts::connectionHolder for a connection); a recorder with a
    // settings key records that key's. A combination another holder has is refused.
    void setHolder(const QString &holder);
    // The stored form of the recorded shortcut; empty when there is none.
    QByteArray shortcutData() const;
    void setShortcutData(const QByteArray &data);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // The hot keys rest while the recorder has the focus, so that it can take a combination already in use.
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void showMeansOfCommand();
    // Why a recorded shortcut cannot be kept; empty when it can.
    QString refusalOf(const std::optional<QVShortcut> &recorded) const;
    void finishRecording();

    QString m_settingsKey;
    QString m_holder;
    QByteArray m_shortcutData;
    // A recording empties the sequence on its first key, which is no clearing.
    bool m_recording = false;
};
