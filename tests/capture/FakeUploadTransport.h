#pragma once

#include "upload/contract/QVTransport.h"

#include <QByteArray>
#include <QList>
#include <QMutex>

#include <atomic>

// What the engine handed over for one upload, read when it arrived (a screenshot is gone once uploaded).
struct SentItem
{
    QString path;
    QByteArray bytes;
    bool screenshot = false;
    bool legacyScreenshot = false;
    bool recording = false;
};

// The transport of the test connection type: keeps each item and completes its upload at once.
class FakeUploadTransport : public QVTransport
{
public:
    void upload(const std::shared_ptr<TransportJob> &job) override;
    void testConnection(const ConnectionTarget &) override {}
    void deleteUpload(const DeleteTarget &) override {}
    QList<DeletePart> deleteParts(const QVariantMap &) const override { return {}; }
    QString noNetworkText(const QVariantMap &) const override { return {}; }

    void reset();
    QList<SentItem> items() const;
    // Uploads whose completion, including the engine's removal of the file, has ended.
    int finished() const { return m_finished; }

private:
    mutable QMutex m_mutex;
    QList<SentItem> m_items;
    std::atomic<int> m_finished{0};
};
