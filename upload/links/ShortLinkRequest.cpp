#include "upload/links/ShortLinkRequest.h"

#include "platform/base/Dispatch.h"
#include "platform/base/Log.h"
#include "upload/links/LinkShortener.h"

#include <QPointer>

void ShortLinkRequest::shorten(const QString &link, QObject *context, std::function<void(const QString &)> done)
{
    // Checked on the main thread, where the context lives.
    QPointer<QObject> guard(context);
    const bool guarded = context != nullptr;
    Dispatch::global(Dispatch::Priority::High, [link, guard, guarded, done = std::move(done)] {
        // A link of the interface is neither forced through the shortener nor base64-encoded.
        const LinkShortener::Result result = LinkShortener(false, false).getShortenedURL(link);
        if (!result.error.isEmpty())
            FW_LOG_ERROR(QStringLiteral("error while shortening: %1").arg(result.error));
        const QString shortLink = result.error.isEmpty() ? result.link : QString();
        Dispatch::main([guard, guarded, done, shortLink] {
            if (guard || !guarded)
                done(shortLink);
        });
    });
}
