#pragma once

#include "core/app/QVAppDelegate.h"
#include "menubar/popover/QVPopupViewController.h"
#include "menubar/status/DropRoutine.h"
#include "menubar/status/QVDragDropView.h"
#include "menubar/status/QVMenuBarPopoverItem.h"
#include "platform/base/NotificationCenter.h"
#include "tests/menubar/popover/PopoverTestSupport.h"

#include <QLabel>
#include <QMenu>
#include <QVariantMap>
#include <gtest/gtest.h>

#include <memory>

class PCProgressView;

// A popover in its host, on a delegate with an empty connection store and cleared run-time settings.
class PopoverFixture : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A new popover in a new host, as the status-item controller makes them.
    void makePopover();
    void openPopover();
    bool popoverOpen() const;
    static void post(const QString &name, const QVariantMap &userInfo = {});
    static void setQueue(int length);
    void saveConnections(const QList<QVariantMap> &records);

    template<typename T = QWidget>
    T *child(const char *name) const
    {
        return m_popover->findChild<T *>(QLatin1String(name));
    }
    PCProgressView *ring() const;
    bool ringShown() const;
    bool successShown() const;
    QString statusText() const;
    QString queueText() const;
    bool queueIconShown() const;

    QVAppDelegate m_delegate;
    NoUploads m_uploads;
    DropRoutine m_drops{m_uploads, std::bind_front(&QVAppDelegate::showConnectionChooser, &m_delegate)};
    QMenu m_statusMenu;
    std::unique_ptr<QVPopupViewController> m_popover;
    // After the popover: the host lets go of its content when it goes first.
    std::unique_ptr<QVMenuBarPopoverItem> m_host;
    QStringList m_alerts;
};
