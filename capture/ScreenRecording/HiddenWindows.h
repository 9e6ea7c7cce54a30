#pragma once

#include "platform/desktop/SwayWindows.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

// The program's windows out of sight while a recording runs on a desktop that does not say where they are, so that
// none of them is in the movie; they come back when it ends. The windows that the web-windows program shows for
// this one go and come back with them.
class HiddenWindows
{
public:
    // Hides every shown window of the program but `kept`, which its owner hides and shows itself. The web-windows
    // program hides its own on a command: `hidden` runs once they are gone too, unless `context` is gone first.
    void hideAllBut(const QWidget *kept, QObject *context, std::function<void()> hidden);
    // Each window as it was; the program's own first, then those opened from them, each after its parent.
    void showAgain();

private:
    // On sway the windows stay mapped, out of sight, and keep their place, parent and modality.
    SwayWindows m_swayWindows;
    QList<QPointer<QWidget>> m_windows;
    bool m_webWindowsHidden = false;
};
