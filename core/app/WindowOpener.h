#pragma once

// Opens the program's windows for the menus, the popover and its rows. Each window is made on its first opening and
// shown again after that; the popover closes as one opens.
class WindowOpener
{
public:
    virtual ~WindowOpener() = default;

    virtual void openSettingsWindow() = 0;
    // The settings window at its connections pane.
    virtual void openConnectionSettings() = 0;
    virtual void openHistoryWindow() = 0;
    virtual void openAboutWindow() = 0;
    virtual void composeNote() = 0;
    virtual void openScreenRecordingWindow() = 0;
    // The panel that offers to take over the previous major version's preferences.
    virtual void importFerrywing3Preferences() = 0;
};
