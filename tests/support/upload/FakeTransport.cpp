/*
 * Stands in for a real transport. Each upload records its job values, sets a link, stages the file
 * and plays out a scripted outcome: success, failure, or waiting until reportProgress refuses.
 * Deletes are recorded and answered from a queue. The mutex guards what tests read back while
 * uploads run on pool threads, and reset clears all of it before each test.
 */
#include "tests/support/upload/FakeTransport.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace {

// With 10 ms sleeps, 1000 steps cap the wait at about 10 s.
constexpr int abortWaitSteps = 1000;

}

QString FakeTransport::linkFor(const UploadValues &values)
{
    return QStringLiteral("https://files.example/") + values.remoteFileName();
}

void FakeTransport::reset(Outcome outcome, QList<qint64> progressPercentages)
{
    QMutexLocker lock(&m_mutex);
    m_outcome = outcome;
    m_progress = std::move(progressPercentages);
    m_failingNames.clear();
    m_jobs.clear();
    m_sentBytes.clear();
    m_staged = {};
    m_calls = 0;
    m_deleteAnswers.clear();
    m_deleted.clear();
}

void FakeTransport::setDeleteAnswers(const QList<bool> &answers)
{
    QMutexLocker lock(&m_mutex);
    m_deleteAnswers = answers;
}

QList<QVTransport::DeletePart> FakeTransport::deleted() const
{
    QMutexLocker lock(&m_mutex);
    return m_deleted;
}

void FakeTransport::deleteUpload(const DeleteTarget &target)
{
    QMutexLocker lock(&m_mutex);
    m_deleted.append({target.target, target.fileName});
    // Answers are used in order, and once they run out every delete is confirmed. A false answer
    // leaves that delete unconfirmed.
    if (m_deleteAnswers.isEmpty() || m_deleteAnswers.takeFirst())
        target.outcome->confirm();
}

QList<UploadValues> FakeTransport::jobs() const
{
    QMutexLocker lock(&m_mutex);
    return m_jobs;
}

QByteArray FakeTransport::sentBytes() const
{
    QMutexLocker lock(&m_mutex);
    return m_sentBytes;
}

void FakeTransport::failFilesNamed(const QStringList &names)
{
    QMutexLocker lock(&m_mutex);
    m_failingNames = names;
}

FakeTransport::Staged FakeTransport::staged() const
{
    QMutexLocker lock(&m_mutex);
    return m_staged;
}

void FakeTransport::upload(const std::shared_ptr<TransportJob> &job)
{
    ++m_calls;
    {
        QMutexLocker lock(&m_mutex);
        // Recorded before the link is set or the file staged, so the job shows up even when
        // staging yields nothing.
        m_jobs << job->values();
    }
    job->setLink(linkFor(job->values()));
    if (job->values().copyEarly)
        job->copyLinkEarly();
    // Without a staged copy there is no transfer: the job is neither completed nor failed here.
    if (const std::optional<QString> staged = job->stageCopy())
        transfer(*job, *staged);
}

void FakeTransport::transfer(TransportJob &job, const QString &staged)
{
    QFile file(staged);
    file.open(QIODevice::ReadOnly);
    // Read once per transfer. A name on the failing list turns only this upload into a failure and
    // leaves the shared outcome as it was.
    Outcome outcome = m_outcome.load();
    {
        QMutexLocker lock(&m_mutex);
        // Only the latest transfer's bytes and staged copy are kept.
        m_sentBytes = file.readAll();
        // Keeps the permissions of both the staged file and its folder for tests to check.
        m_staged = {staged, file.permissions(), QFile::permissions(QFileInfo(staged).path())};
        if (m_failingNames.contains(job.values().originalFilename))
            outcome = Outcome::Fail;
    }
    job.transferStarted();
    // Each percentage is reported out of 100, in the order reset received them.
    for (const qint64 percent : m_progress)
        job.reportProgress(percent, 100);

    switch (outcome) {
    case Outcome::Succeed:
        // The remote path is /remote/ followed by the remote file name, and the staged path is
        // passed along.
        job.complete({{}, QStringLiteral("/remote/") + job.values().remoteFileName(), {}, {}, staged, {}});
        break;
    case Outcome::Fail:
        job.fail(QStringLiteral("Unable to upload file to server."),
                 QStringLiteral("Last error message received: refused"));
        break;
    case Outcome::WaitForAbort:
        // True only while the waiting loop below runs.
        m_transferring = true;
        // The loop ends when reportProgress returns false or after 1000 steps; either way the
        // upload then fails.
        for (int step = 0; step < abortWaitSteps && job.reportProgress(1, 100); ++step)
            QThread::msleep(10);
        m_transferring = false;
        job.fail(QStringLiteral("Unable to upload file to server."),
                 QStringLiteral("Last error message received: aborted"));
        break;
    }
}
