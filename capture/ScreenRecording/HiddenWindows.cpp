#include "capture/ScreenRecording/HiddenWindows.h"

#include <QApplication>

#include <utility>

void HiddenWindows::hideAllBut(const QWidget *kept)
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window == kept || !window->isVisible())
            continue;
        window->hide();
        m_windows.append(window);
    }
}

void HiddenWindows::showAgain()
{
    const QList<QPointer<QWidget>> windows = std::exchange(m_windows, {});
    for (const QPointer<QWidget> &window : windows) {
        if (window)
            window->show();
    }
}
