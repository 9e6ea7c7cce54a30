#pragma once

#include "core/UploadDeleter.h"

#include <QList>
#include <QString>

#include <ostream>

// Stands in for the upload engine: keeps every delete it is asked for and answers later on the main thread, as the
// engine does, with the answers it was given in order (a confirmed delete once they run out).
class FakeUploadDeleter : public UploadDeleter
{
public:
    struct Call
    {
        QString operation;
        QString path;
        QString connectionKey;
        QString fileName = {};

        bool operator==(const Call &other) const = default;
        friend void PrintTo(const Call &call, std::ostream *out)
        {
            *out << call.operation.toStdString() << '(' << call.path.toStdString() << ", "
                 << call.connectionKey.toStdString() << ", " << call.fileName.toStdString() << ')';
        }
    };

    void deleteFromServer(const QString &remotePath, const QString &connectionKey, Finished finished) override;
    void deleteFromS3(const QString &objectPath, const QString &connectionKey, Finished finished) override;
    void deleteFromB2(const QString &fileId, const QString &fileName, const QString &connectionKey,
                      Finished finished) override;
    void deleteFromAzure(const QString &blobName, const QString &connectionKey, Finished finished) override;
    void deleteFromFWCloud(const QString &name, const QString &connectionKey, Finished finished) override;
    void deleteFromRackspace(const QString &objectName, const QString &connectionKey, Finished finished) override;
    void deleteFromDrive(const QString &fileId, const QString &connectionKey, Finished finished) override;

    void setAnswers(const QList<bool> &answers) { m_answers = answers; }
    const QList<Call> &calls() const { return m_calls; }

private:
    void answer(const Call &call, Finished finished);

    QList<bool> m_answers;
    QList<Call> m_calls;
};
