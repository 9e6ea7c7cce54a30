/*
 * Turns a history record into the remote objects its delete removes: the landing page's folder
 * first, then the file inside it.
 */
#include "upload/contract/QVTransport.h"

#include "core/CoreStrings.h"

QList<QVTransport::DeletePart> QVTransport::landingPageThenFile(const QVariantMap &record)
{
    const QString uploadedTo = record.value(CoreStrings::uploadedTo).toString();
    const QString folder = record.value(CoreStrings::landingPageFolder).toString();
    if (folder.isEmpty())
        return {{uploadedTo}};
    return {{folder}, {QStringLiteral("%1/%2").arg(folder, uploadedTo)}};
}
