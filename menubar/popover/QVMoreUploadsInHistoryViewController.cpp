/*
 * A fixed-height strip holding one flat grey button that fills it. A click first closes the
 * popover and then opens the upload history window through the window opener, which is held by
 * reference and must outlive the widget.
 */
#include "menubar/popover/QVMoreUploadsInHistoryViewController.h"

#include "core/CoreEvents.h"
#include "core/app/WindowOpener.h"
#include "menubar/MenuText.h"
#include "menubar/MenubarStrings.h"

#include <QPushButton>
#include <QVBoxLayout>

QVMoreUploadsInHistoryViewController::QVMoreUploadsInHistoryViewController(WindowOpener &windows, QWidget *parent)
    : QWidget(parent),
      m_windows(windows),
      m_button(new QPushButton(MenuText::escaped(MenubarStrings::moreUploadsInHistory), this))
{
    setObjectName(QStringLiteral("MoreUploadsInHistory"));
    // Fixed to the class constant height (26 px), so layouts can neither grow nor shrink the
    // strip.
    setFixedHeight(height);
    m_button->setObjectName(QStringLiteral("button"));
    m_button->setFlat(true);
    m_button->setCursor(Qt::PointingHandCursor);
    m_button->setStyleSheet(QStringLiteral("QPushButton { color: gray; border: none; text-align: center; }"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_button);
    connect(m_button, &QPushButton::clicked, this, &QVMoreUploadsInHistoryViewController::openHistoryWindow);
}

void QVMoreUploadsInHistoryViewController::openHistoryWindow()
{
    // Closed first, so the popover is already going away when the history window appears.
    CoreEvents::closePopover();
    m_windows.openHistoryWindow();
}
