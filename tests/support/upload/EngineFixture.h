#pragma once

#include "tests/support/NotificationRecorder.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/upload/FakeTransport.h"
#include "tests/support/upload/FakeUploadHost.h"

#include <QSize>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

class TestAndDeleteFrame;
class UploadEngine;

// Whole uploads through the engine to the fake transport of the connection type "fake", with every alert,
// desktop notification and posted notification recorded, and a fresh application-support folder per test.
class EngineFixture : public testing::Test, protected NotificationRecorder
{
protected:
    static constexpr const char *fakeKey = "fake-key";

    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Handed to upload/ for the whole suite.
    static FakeUploadHost &host();
    static FakeTransport &transport();
    static QVariantMap fakeConnection(const QString &key = QString::fromLatin1(fakeKey));
    static void saveConnections(const QList<QVariantMap> &records);
    static void setOnline(bool online);

    QString writeFile(const QString &name, const QByteArray &content = "content");
    QString writeImage(const QString &name, QSize size);

    // Starts an upload on the main thread; configure sets the engine's flags first.
    std::shared_ptr<UploadEngine> upload(const QString &path, const QString &key = QString::fromLatin1(fakeKey),
                                        const std::function<void(UploadEngine &)> &configure = {});
    // Waits until nothing but the caller holds the engine any more (its preparation, transport and completion
    // have ended) and the main thread has run what they queued.
    static void waitUntilDone(const std::shared_ptr<UploadEngine> &engine);
    // The same for a connection test or a remote delete: until its frame has expired.
    static void waitUntilDone(const std::weak_ptr<const TestAndDeleteFrame> &frame);
    // Deletes a history entry from its server through its transport, as the history does; the answer, which must come
    // once (nullopt when none came).
    static std::optional<bool> deleteFromServer(const QVariantMap &record);
    static bool waitFor(const std::function<bool()> &condition);
    static void flushMainThread();

    // Everything left in the application-support folder, as relative paths.
    static QStringList applicationSupportEntries();

    QTemporaryDir m_items;
};
