/*
 * Declares the fixture shared by the popover tests: a popover on a fake host and a delegate, plus
 * helpers that post notifications, set the queue length, save connection records and read the
 * progress ring, the status and the queue. child finds a named descendant of the popover widget,
 * searching recursively as findChild does by default, and returns null when there is none.
 */
#pragma once

#include "core/QVAppDelegate.h"
#include "menubar/popover/QVPopupViewController.h"
#include "platform/NotificationCenter.h"
#include "tests/popover/PopoverTestSupport.h"

#include <QLabel>
#include <QVariantMap>
#include <gtest/gtest.h>

#include <memory>

class PCProgressView;

// A popover with a fake host, on a delegate with an empty connection store and cleared run-time settings.
class PopoverFixture : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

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
    FakePopoverHost m_host;
    std::unique_ptr<QVPopupViewController> m_popover;
    QStringList m_alerts;
};
