/*
 * Turns the description of a failed S3 request into the message shown to the user. forFailure
 * looks for the status codes 404, 403 and 301 in the text and picks a missing-bucket, credentials
 * or wrong-region message, with the server name filled in. Any other description is quoted after a
 * generic connection failure. The bucket and region wordings also depend on which Request failed,
 * and the two helpers in the anonymous namespace choose them.
 */
#include "connectors/s3/QVS3ErrorMessage.h"

namespace {

QString wrongRegion(QVS3ErrorMessage::Request request)
{
    // Each request has always worded the advice its own way; the texts are kept apart on purpose.
    const QString start = QStringLiteral(
        "You selected a region that is unavailable for your current location. %1 intelligently tries to redirect "
        "your request to optimize latency. ");
    // File breaks out to the shared return below, so that return also covers any Request value the
    // switch does not name.
    switch (request) {
    case QVS3ErrorMessage::Request::PageOrTest:
        return start + QStringLiteral("Therefore please select a region that is nearest to your current location.");
    case QVS3ErrorMessage::Request::FileUnderPage:
        return start + QStringLiteral("Therefore  please select a region that is nearest to your current location.");
    case QVS3ErrorMessage::Request::File:
        break;
    }
    return start + QStringLiteral("Therefor please select a region that is nearest to your current location.");
}

QString missingBucket(QVS3ErrorMessage::Request request)
{
    // Only the File wording leaves out the sentence about a misspelled name. Both texts keep %1
    // for forFailure to fill with the server name.
    if (request == QVS3ErrorMessage::Request::File)
        return QStringLiteral("Ferrywing was unable to find the given %1 bucket. Please make sure you created a bucket "
                              "with that exact name first.");
    return QStringLiteral("Ferrywing was unable to find the given %1 bucket. Most probably, your bucket name is "
                          "incorrect or misspelled. Please make sure you created a bucket with that exact name first.");
}

}

QString QVS3ErrorMessage::forFailure(const QString &errorDescription, const QString &serverName, Request request)
{
    // Of the codes the description mentions, the one checked last wins.
    if (errorDescription.contains(QLatin1String("404")))
        return missingBucket(request).arg(serverName);
    if (errorDescription.contains(QLatin1String("403")))
        return QStringLiteral("Ferrywing was unable to authenticate with %1. Most probably, your Access or Secret key "
                              "is invalid. Please double-check your credentials.")
            .arg(serverName);
    if (errorDescription.contains(QLatin1String("301")))
        return wrongRegion(request).arg(serverName);
    // The two-argument arg fills %1 and %2 in one pass, so a "%1" inside the error description is
    // not replaced a second time.
    return QStringLiteral("Ferrywing was not able to connect to %1. Last error message received: %2")
        .arg(serverName, errorDescription);
}
