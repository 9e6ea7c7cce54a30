#pragma once

#include "settings/connections/ConnectionRecord.h"

#include <QDialog>

#include <functional>

class ShortcutRecorder;

// The sheet that records the selected connection's system-wide shortcut, which makes it the active connection.
class QVConnectionShortcutPanel : public QDialog
{
    Q_OBJECT
public:
    using SelectedRecord = std::function<ConnectionRecord()>;
    using SaveRecord = std::function<void(const ConnectionRecord &)>;

    QVConnectionShortcutPanel(SelectedRecord selected, SaveRecord save, QWidget *parent);

    // Opens the sheet on the selected connection's shortcut; nothing without a selected connection.
    void shortcut();
    // Hands the record with what the recorder holds to save (which stores it and registers the connections'
    // shortcuts again) and closes.
    void closeShortcut();

private:
    SelectedRecord m_selected;
    SaveRecord m_save;
    ShortcutRecorder *m_shortcutView = nullptr;
};
