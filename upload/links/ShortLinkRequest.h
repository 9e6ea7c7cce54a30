#pragma once

#include <QString>

#include <functional>

class QObject;

// Shortens a link for the interface (the history and the recent uploads) with the user's shortener settings.
class ShortLinkRequest
{
public:
    // done: the short link, or empty when none came back. Call on the main thread; done runs there later, unless
    // context (may be null) is deleted first.
    static void shorten(const QString &link, QObject *context, std::function<void(const QString &shortLink)> done);
};
