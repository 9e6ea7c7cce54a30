#pragma once

// A window that the application delegate opens: made once on first use, then shown again.
class QVWindowController
{
public:
    virtual ~QVWindowController() = default;
    virtual void showWindow() = 0;
    // Selects a part of the window, e.g. the connections pane of the preferences.
    virtual void showSection(const char *section) { (void)section; }
    // The program was started again with nothing to open.
    virtual void reopened() {}
};
