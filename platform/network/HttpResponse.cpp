/*
 * Sorts one exchange into success or an Error, checking cancellation first, then the transport's
 * error, then the status.
 */
#include "platform/network/HttpResponse.h"

bool HttpResponse::succeeded() const
{
    return !aborted && transportError.isEmpty() && statusCode >= 200 && statusCode < 300;
}

Error HttpResponse::error() const
{
    if (aborted)
        return {transportErrorDomain, cancelledCode, QStringLiteral("cancelled")};
    if (!transportError.isEmpty())
        return {transportErrorDomain, transportCode, transportError};
    // With no reason phrase, a 404 reads "Request failed: status (404)".
    const QString reason = reasonPhrase.isEmpty() ? QStringLiteral("status") : reasonPhrase.toLower();
    return {httpErrorDomain, statusCode, QStringLiteral("Request failed: %1 (%2)").arg(reason).arg(statusCode)};
}
