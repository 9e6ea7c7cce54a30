#include "capture/ScreenRecording/HiddenWindows.h"

#include "platform/process/WebWindowsClient.h"

#include <QApplication>

#include <utility>

void HiddenWindows::hideAllBut(const QWidget *kept, QObject *context, std::function<void()> hidden)
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window == kept || !window->isVisible())
            continue;
        window->hide();
        m_windows.append(window);
    }
    m_webWindowsHidden = true;
    WebWindowsClient::hideAllWindows(context, std::move(hidden));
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
