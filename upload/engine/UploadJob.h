#pragma once

#include "upload/contract/TransportJob.h"
#include "upload/UploadValues.h"

#include <QMutex>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <memory>
#include <optional>

class UploadEngine;

// The engine's side of a transport's job (upload/contract/TransportJob.h): it holds the engine, whose flags and
// operations the job's answers come from, and keeps it alive.
class UploadJob final : public TransportJob
{
public:
    UploadJob(std::shared_ptr<UploadEngine> engine, UploadValues values);
    ~UploadJob() override;
    UploadJob(const UploadJob &) = delete;
    UploadJob &operator=(const UploadJob &) = delete;

    const UploadValues &values() const override;
    // The engine's own flags, for the engine's side; a transport sees only the job.
    UploadEngine &engine() const;
    bool aborted() const override;
    const std::atomic<bool> &abortFlag() const override;
    std::optional<bool> screenshot() const override;
    ConnectionStore &connectionStore() const override;
    QVariantMap connectionWithKey(const QString &connectionKey) const override;

    void setLink(const QString &link) override;
    QString link() const override;

    void copyLinkEarly() override;
    std::optional<QString> stageCopy() override;
    std::optional<QString> stageLandingPage(const QString &folderName, const QString &page,
                                            const QString &folderErrorText = landingFolderErrorText) override;

    void transferStarted() override;
    bool reportProgress(qint64 sent, qint64 total, Rounding rounding = Rounding::Truncate, int iconStep = 10) override;

    void complete(const Result &result) override;
    void fail(const QString &message, const QString &informativeText) override;

private:
    // Places the upload file into folder as remoteFileName() (a hard link where it can, see StagedFile); nullopt
    // (the job has failed with informativeText, or the reason when it is empty) when it cannot.
    std::optional<QString> stageUploadFile(const QString &folder, const QString &informativeText);
    bool beginEnding();
    // The history record of a finished upload, all but the item's hash.
    QVariantMap record(const Result &result, const QString &identifier) const;

    const std::shared_ptr<UploadEngine> m_engine;
    const UploadValues m_values;
    mutable QMutex m_linkMutex;
    QString m_link;
    std::atomic<bool> m_ended{false};
};
