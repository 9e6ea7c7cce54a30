#pragma once

#include "core/UploadStarter.h"
#include "platform/Alert.h"
#include "platform/NotificationCenter.h"

#include <QList>
#include <QMutex>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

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

struct PostedNotification
{
    QString name;
    QVariantMap userInfo;
};

// One delegate for the whole test process, clean run-time flags and settings per test, and every posted
// notification, alert and desktop notification recorded.
class TrayFixture : public testing::Test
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

    QStringList postedNames() const;
    QList<PostedNotification> posted(const QString &name) const;
    void clearPosted();
    QString writeFile(const QString &name, const QByteArray &contents = "contents");

    QTemporaryDir m_files;
    QList<AlertRequest> m_alerts;
    QList<QPair<QString, QString>> m_delivered;

private:
    mutable QMutex m_mutex;
    QList<PostedNotification> m_posted;
    NotificationCenter::Observer m_observer;
};
