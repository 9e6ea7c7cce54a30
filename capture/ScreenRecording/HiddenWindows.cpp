#include "capture/ScreenRecording/HiddenWindows.h"

#include "platform/process/WebWindowsClient.h"

#include <QApplication>

#include <algorithm>
#include <utility>

namespace {

// How many windows a window was opened from, its parent's parent and so on.
int parentDepth(const QWidget *window)
{
    int depth = 0;
    for (const QWidget *parent = window->parentWidget(); parent; parent = parent->parentWidget())
        ++depth;
    return depth;
}
}

void HiddenWindows::hideAllBut(const QWidget *kept, QObject *context, std::function<void()> hidden)
{
    if (m_swayWindows.hide(WebWindowsClient::processIds() << QApplication::applicationPid())) {
        hidden();
        return;
    }
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window == kept || !window->isVisible())
            continue;
        window->hide();
        m_windows.append(window);
    }
    // A dialog shown before its parent would have none on a desktop that places windows itself.
    std::stable_sort(m_windows.begin(), m_windows.end(), [](const QPointer<QWidget> &a, const QPointer<QWidget> &b) {
        return parentDepth(a) < parentDepth(b);
    });
    m_webWindowsHidden = true;
    WebWindowsClient::hideAllWindows(context, std::move(hidden));
}

void HiddenWindows::showAgain()
{
    m_swayWindows.showAgain();
    const QList<QPointer<QWidget>> windows = std::exchange(m_windows, {});
    for (const QPointer<QWidget> &window : windows) {
        if (window)
            window->show();
    }
    if (std::exchange(m_webWindowsHidden, false))
        WebWindowsClient::showAllWindows();
}
