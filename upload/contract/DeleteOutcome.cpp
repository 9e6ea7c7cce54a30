#include "upload/contract/DeleteOutcome.h"

#include "platform/base/Dispatch.h"

#include <utility>

DeleteOutcome::DeleteOutcome(Finished finished) : m_finished(std::move(finished)) {}

DeleteOutcome::~DeleteOutcome()
{
    if (!m_finished)
        return;
    // Posted even on the main thread: the caller hears the answer after the delete call has returned.
    Dispatch::main([finished = std::move(m_finished), deleted = m_confirmed.load()] { finished(deleted); });
}

void DeleteOutcome::confirm()
{
    m_confirmed = true;
}
