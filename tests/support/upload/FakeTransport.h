#pragma once

#include "upload/contract/QVTransport.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QMutex>

#include <atomic>

// A transport for the test connection type: sends nothing, keeps what it was given, ends as told.
class FakeTransport : public QVTransport
{
public:
    enum class Outcome { Succeed, Fail, WaitForAbort };

    // The file the last upload would have sent, as it was when sent.
    struct Staged
    {
        QString path;
        QFile::Permissions permissions;
        QFile::Permissions folderPermissions;
    };

    static QString linkFor(const UploadValues &values);

    void upload(const std::shared_ptr<TransportJob> &job) override;
    void testConnection(const ConnectionTarget &) override { }
    // Confirms or refuses with the next of the delete answers it was given; a confirmation once they run out.
    void deleteUpload(const DeleteTarget &target) override;
    // Like a service with landing pages.
    QList<DeletePart> deleteParts(const QVariantMap &record) const override { return landingPageThenFile(record); }
    QString noNetworkText(const QVariantMap &) const override { return noNetwork; }

    static inline const QString noNetwork = QStringLiteral("No network for the fake.");

    void reset(Outcome outcome, QList<qint64> progressPercentages = {});
    // The transfers of files with these names fail, whatever the outcome set; reset() clears them.
    void failFilesNamed(const QStringList &names);
    void setDeleteAnswers(const QList<bool> &answers);
    QList<DeletePart> deleted() const;  // every part a delete was asked for, refused ones too
    QList<UploadValues> jobs() const;
    QByteArray sentBytes() const;  // what the last upload would have sent
    Staged staged() const;
    int calls() const { return m_calls; }
    bool transferring() const { return m_transferring; }

private:
    void transfer(TransportJob &job, const QString &staged);

    std::atomic<Outcome> m_outcome{Outcome::Succeed};
    QList<qint64> m_progress;
    QStringList m_failingNames;
    mutable QMutex m_mutex;
    QList<UploadValues> m_jobs;
    QByteArray m_sentBytes;
    Staged m_staged;
    QList<bool> m_deleteAnswers;
    QList<DeletePart> m_deleted;
    std::atomic<int> m_calls{0};
    std::atomic<bool> m_transferring{false};
};
