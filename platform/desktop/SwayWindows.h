#pragma once

#include <QList>
#include <QString>

// Windows of some processes out of sight on sway, and back as they were. Sway keeps them in its scratchpad, still
// mapped: a client cannot place its own windows there, so a window hidden and shown again by the program would come
// back as a new one, where sway puts new windows, without its parent.
class SwayWindows
{
public:
    // Moves every window of the processes to the scratchpad; false when sway could not be asked.
    bool hide(const QList<qint64> &processIds);
    // Each window still in the scratchpad back on its workspace, at its place, tiled ones first, then the floating
    // ones from the bottom up, so that a dialog is above its parent again.
    void showAgain();

private:
    struct Window
    {
        qint64 id = 0;
        QString workspace;
        bool floating = false;
    };

    QList<Window> m_windows;
};
