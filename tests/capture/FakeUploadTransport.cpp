#include "tests/capture/FakeUploadTransport.h"

#include "upload/engine/UploadEngine.h"
#include "upload/engine/UploadJob.h"

#include <QFile>

void FakeUploadTransport::upload(const std::shared_ptr<TransportJob> &transportJob)
{
    // The engine's flags are what this fake records: it looks behind the job, which no real transport does.
    const auto job = std::dynamic_pointer_cast<UploadJob>(transportJob);
    const QString path = job->values().itemPath;
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    {
        QMutexLocker lock(&m_mutex);
        m_items << SentItem{path, file.readAll(), job->engine().screenshot().value_or(false), job->engine().legacyScreenshot(),
                            job->engine().recording()};
    }
    job->setLink(QStringLiteral("https://files.example/item"));
    // Off the main thread the completion runs the thumbnail and removal steps before it returns.
    job->complete({{}, QStringLiteral("/remote/item"), {}, {}, {}, {}});
    ++m_finished;
}

void FakeUploadTransport::reset()
{
    QMutexLocker lock(&m_mutex);
    m_items.clear();
    m_finished = 0;
}

QList<SentItem> FakeUploadTransport::items() const
{
    QMutexLocker lock(&m_mutex);
    return m_items;
}
