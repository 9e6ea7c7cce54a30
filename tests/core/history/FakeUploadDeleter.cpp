/*
 * Records each delete request, then posts the answer set at call time to the main thread.
 */
#include "tests/core/history/FakeUploadDeleter.h"

#include "platform/base/Dispatch.h"

#include <utility>

void FakeUploadDeleter::deleteUpload(const QVariantMap &record, const QString &connectionKey, Finished finished)
{
    m_calls.append({record, connectionKey});
    Dispatch::main([finished = std::move(finished), deleted = m_answer] { finished(deleted); });
}
