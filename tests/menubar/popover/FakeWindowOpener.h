#pragma once

#include "core/app/WindowOpener.h"

#include <QStringList>

// The program's window opener in the popover suites: records the name of each opening in the test's events.
class FakeWindowOpener : public WindowOpener
{
public:
    explicit FakeWindowOpener(QStringList &events) : m_events(events) {}

    void openSettingsWindow() override { m_events << "open:settings"; }
    void openConnectionSettings() override { m_events << "open:connectionSettings"; }
    void openHistoryWindow() override { m_events << "open:history"; }
    void openAboutWindow() override { m_events << "open:about"; }
    void composeNote() override { m_events << "open:composeNote"; }
    void openScreenRecordingWindow() override { m_events << "open:screenRecording"; }
    void importFerrywing3Preferences() override { m_events << "open:importFerrywing3Preferences"; }

private:
    QStringList &m_events;
};
