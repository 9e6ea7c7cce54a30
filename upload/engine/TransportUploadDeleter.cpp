#include "upload/engine/TransportUploadDeleter.h"

#include "core/connections/ConnectionStore.h"
#include "upload/contract/DeleteOutcome.h"
#include "upload/contract/QVTransport.h"
#include "upload/contract/SameAccount.h"
#include "upload/contract/TestAndDeleteFrame.h"

#include <utility>

namespace {

using Part = QVTransport::DeletePart;

// One after the other: the file of a landing page lies inside the page's folder, and after a refused delete the
// next would be refused the same way, with a second alert.
void deleteInOrder(QList<Part> parts, const QString &connectionKey, std::shared_ptr<DeleteOutcome> outcome)
{
    if (parts.isEmpty()) {
        outcome->confirm();
        return;
    }
    const Part part = parts.takeFirst();
    TestAndDeleteFrame::deleteUpload(
        part, connectionKey,
        [parts = std::move(parts), connectionKey, outcome = std::move(outcome)](bool deleted) mutable {
            if (deleted)
                deleteInOrder(std::move(parts), connectionKey, std::move(outcome));
        });
}

}

TransportUploadDeleter::TransportUploadDeleter(const ConnectionStore &connections) : m_connections(connections) {}

void TransportUploadDeleter::deleteUpload(const QVariantMap &record, const QString &connectionKey, Finished finished)
{
    // Answers when the last part's delete lets go of it: confirmed only once every part was.
    auto outcome = std::make_shared<DeleteOutcome>(std::move(finished));
    const std::shared_ptr<QVTransport> transport =
        TestAndDeleteFrame::transportOf(m_connections.getConnectionWithKey(connectionKey));
    if (transport)
        deleteInOrder(transport->deleteParts(record), connectionKey, std::move(outcome));
}

QString TransportUploadDeleter::sameAccountConnection(const QVariantMap &record) const
{
    return SameAccount::connectionKey(record, m_connections);
}
