#pragma once

#include "core/app/UploadStarter.h"
#include "tests/support/NotificationRecorder.h"
#include "tests/support/QtPrinters.h"

#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

class QVAppDelegate;

// Records what would reach the upload engine.
class RecordingStarter : public UploadStarter
{
public:
    struct Shortened
    {
        QString text;
        bool base64 = false;
        bool operator==(const Shortened &other) const = default;
    };

    void upload(const Item &item) override;
    void shorten(const QString &text, bool base64) override;
    QString randomName(int length) override;

    QList<Item> uploads;
    QList<Shortened> shortened;
};

// One delegate for the whole test process, clean run-time flags and settings per test, and every posted
// notification, alert and desktop notification recorded.
class TrayFixture : public testing::Test, protected NotificationRecorder
{
protected:
    static QVAppDelegate &delegate();
    static void setOnline(bool online);
    static void setUploading(bool uploading);
    static void setQueue(const QStringList &paths);
    static QStringList queue();
    static bool waitFor(const std::function<bool()> &condition, int timeoutMs = 10000);
    // Runs everything already queued on the main thread.
    static void flushMainThread();

    void SetUp() override;
    void TearDown() override;

    QString writeFile(const QString &name, const QByteArray &contents = "contents");

    QTemporaryDir m_files;
};
