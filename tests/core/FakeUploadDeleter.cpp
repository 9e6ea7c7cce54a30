#include "tests/core/FakeUploadDeleter.h"

#include "platform/Dispatch.h"

#include <utility>

void FakeUploadDeleter::deleteFromServer(const QString &remotePath, const QString &connectionKey, Finished finished)
{
    answer({QStringLiteral("deleteFromServer"), remotePath, connectionKey}, std::move(finished));
}

void FakeUploadDeleter::deleteFromS3(const QString &objectPath, const QString &connectionKey, Finished finished)
{
    answer({QStringLiteral("deleteFromS3"), objectPath, connectionKey}, std::move(finished));
}

void FakeUploadDeleter::deleteFromB2(const QString &fileId, const QString &fileName, const QString &connectionKey,
                                     Finished finished)
{
    // The file id fills the path slot and the file name goes last, so the order differs from the
    // parameters; expected B2 calls must be built the same way.
    answer({QStringLiteral("deleteFromB2"), fileId, connectionKey, fileName}, std::move(finished));
}

void FakeUploadDeleter::deleteFromAzure(const QString &blobName, const QString &connectionKey, Finished finished)
{
    answer({QStringLiteral("deleteFromAzure"), blobName, connectionKey}, std::move(finished));
}

void FakeUploadDeleter::deleteFromFWCloud(const QString &name, const QString &connectionKey, Finished finished)
{
    answer({QStringLiteral("deleteFromFWCloud"), name, connectionKey}, std::move(finished));
}

void FakeUploadDeleter::deleteFromDrive(const QString &fileId, const QString &connectionKey, Finished finished)
{
    answer({QStringLiteral("deleteFromDrive"), fileId, connectionKey}, std::move(finished));
}

void FakeUploadDeleter::answer(const Call &call, Finished finished)
{
    m_calls.append(call);
    // Short-circuit: an empty queue gives true without calling takeFirst. With answers {true,
    // false}, the first call gets true, the second false, and every later call true.
    const bool deleted = m_answers.isEmpty() || m_answers.takeFirst();
    // The callback is moved into the posted lambda, so it runs once, later, on the main thread,
    // never inside the delete call that queued it.
    Dispatch::main([finished = std::move(finished), deleted] { finished(deleted); });
}

void FakeUploadDeleter::deleteFromRackspace(const QString &objectName, const QString &connectionKey,
                                            Finished finished)
{
    answer({QStringLiteral("deleteFromRackspace"), objectName, connectionKey}, std::move(finished));
}
