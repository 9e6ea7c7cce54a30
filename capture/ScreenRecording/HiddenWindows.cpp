#include "capture/ScreenRecording/HiddenWindows.h"

#include "platform/process/WebWindowsClient.h"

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
    WebWindowsClient::hideAllWindows();
    m_webWindowsHidden = true;
}

void HiddenWindows::showAgain()
{
    const QList<QPointer<QWidget>> windows = std::exchange(m_windows, {});
    for (const QPointer<QWidget> &window : windows) {
        if (window)
            window->show();
    }
    if (std::exchange(m_webWindowsHidden, false))
        WebWindowsClient::showAllWindows();
}
