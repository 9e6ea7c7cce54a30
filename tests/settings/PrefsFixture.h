#pragma once

#include "app/DelegateUploadHost.h"
#include "core/app/QVAppDelegate.h"
#include "platform/desktop/Alert.h"
#include "settings/QVSettingsViewController.h"
#include "tests/support/QtPrinters.h"

#include <QList>
#include <QMutex>
#include <QWidget>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

class QVConnectionEditPanel;
class QVConnectionTestPanel;
class QVSettings_ServerConnectionsDataSource;

// A preferences window on an emptied connection store and keychain, with every alert recorded and answered by
// the button index the test chooses, and every connection test handed to the test's own tester.
class QFileDialog;

class PrefsFixture : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A new window, as the delegate makes it on the first opening.
    void openWindow();
    QVSettings_ServerViewController &server() const;
    QVSettings_ServerConnectionsDataSource &list() const;
    QVConnectionEditPanel &editPanel() const;
    QVConnectionTestPanel &testPanel() const;

    template <typename T = QWidget>
    T *find(const char *name) const
    {
        T *widget = window->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    static bool waitUntilEnabled(const QWidget *widget);
    void click(const char *name) const;
    void type(const char *name, const QString &text) const;
    QString text(const char *name) const;
    // As the user does: the file's path typed into the dialog's name field, then Open.
    static void typeInto(QFileDialog *dialog, const QString &path);

    // A stored connection with the given fields, created at the given minute after a fixed time.
    QString storeConnection(const QString &type, const QString &name, int minute, const QVariantMap &fields = {});
    QVariantMap stored(const QString &key);
    QStringList rowNames() const;
    QStringList markedRows() const;
    // An alert shows once the handler that asked has returned, so what is pending runs first.
    QList<AlertRequest> alerts() const;
    // Alerts, and the answers to them, come after the handler that showed them has returned: waits until count of
    // them have been shown and answered.
    testing::AssertionResult waitForAlerts(qsizetype count) const;
    void setUploading(bool uploading);

    // Writes a PNG of the widget into the build folder's test-output/ and prints where.
    static void saveScreenshot(QWidget *widget, const QString &name);

    QVAppDelegate delegate;
    // The connection tests and uploads started here reach the delegate, as the program's do.
    DelegateUploadHost uploadHost{delegate};
    std::function<void(const QString &)> tester;
    std::unique_ptr<QVSettingsViewController> window;
    int alertAnswer = 0;

private:
    mutable QMutex m_mutex;
    QList<AlertRequest> m_alerts;
};
