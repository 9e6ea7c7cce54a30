#pragma once

#include "platform/Alert.h"
#include "platform/NotificationCenter.h"
#include "tests/upload/engine/FakeTransport.h"

#include <QMutex>
#include <QSize>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <memory>

class QVAppDelegate;
class QVSSHUpload;

struct PostedNotification
{
    QString name;
    QVariantMap userInfo;
    bool onMainThread = false;
};

struct DeliveredNotification
{
    QString title;
    QString text;
    bool operator==(const DeliveredNotification &other) const = default;
};

inline void PrintTo(const QString &text, std::ostream *stream)
{
    *stream << '"' << text.toStdString() << '"';
}

inline void PrintTo(const DeliveredNotification &notification, std::ostream *stream)
{
    *stream << '{' << notification.title.toStdString() << " / " << notification.text.toStdString() << '}';
}

// Whole uploads through the engine to the fake transport of the connection type "fake", with every alert,
// desktop notification and posted notification recorded, and a fresh application-support folder per test.
class EngineFixture : public testing::Test
{
protected:
    static constexpr const char *fakeKey = "fake-key";

    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    static QVAppDelegate &delegate();
    static FakeTransport &transport();
    static QVariantMap fakeConnection(const QString &key = QString::fromLatin1(fakeKey));
    static void saveConnections(const QList<QVariantMap> &records);
    static void setOnline(bool online);

    QString writeFile(const QString &name, const QByteArray &content = "content");
    QString writeImage(const QString &name, QSize size);

    // Starts an upload on the main thread; configure sets the engine's flags first.
    std::shared_ptr<QVSSHUpload> upload(const QString &path, const QString &key = QString::fromLatin1(fakeKey),
                                        const std::function<void(QVSSHUpload &)> &configure = {});
    // Waits until nothing but the caller holds the engine any more (its preparation, transport and completion
    // have ended) and the main thread has run what they queued.
    static void waitUntilDone(const std::shared_ptr<QVSSHUpload> &engine);
    static bool waitFor(const std::function<bool()> &condition);
    static void flushMainThread();

    QList<PostedNotification> posted(const QString &name) const;
    QStringList postedNames() const;
    QList<AlertRequest> alerts() const;
    QList<DeliveredNotification> delivered() const;
    // Everything left in the application-support folder, as relative paths.
    static QStringList applicationSupportEntries();

    QTemporaryDir m_items;

private:
    mutable QMutex m_mutex;
    QList<PostedNotification> m_posted;
    QList<AlertRequest> m_alerts;
    QList<DeliveredNotification> m_delivered;
    NotificationCenter::Observer m_observer;
};
