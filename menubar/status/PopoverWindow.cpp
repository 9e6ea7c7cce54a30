#include "menubar/status/PopoverWindow.h"

#include "menubar/status/DropRoutine.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QVBoxLayout>

PopoverWindow::PopoverWindow(QWidget *content, DropRoutine &drops)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint),
      m_drops(drops)
{
    setWindowTitle(QStringLiteral("Ferrywing"));
    setAcceptDrops(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The content's size, fixed: a tiling desktop (sway) floats such a window at its size instead of tiling it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(content);
}

void PopoverWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || isActiveWindow())
        return;
    // Our own dialogs, menus and previews take the focus too; only a switch to another program closes.
    QTimer::singleShot(0, this, [this] {
        if (isVisible() && !QApplication::activeWindow() && !QApplication::activePopupWidget())
            emit leftForAnotherProgram();
    });
}

void PopoverWindow::dragEnterEvent(QDragEnterEvent *event)
{
    m_drops.dragEnter(event);
}

void PopoverWindow::dropEvent(QDropEvent *event)
{
    m_drops.drop(event);
}
