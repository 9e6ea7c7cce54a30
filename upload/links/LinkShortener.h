#pragma once

#include <QString>

// Turns a long link into a short one with the shortener the settings choose: the product's service or the user's
// own endpoint. Blocking: never on the main thread.
class LinkShortener
{
public:
    struct Result
    {
        QString link;  // the short link, the long link when nothing shortened it, or empty when nothing came back
        QString error;  // set when the request itself failed
    };

    static constexpr int defaultTimeoutSeconds = 10;

    LinkShortener(bool forceShorten, bool base64Shorten, int timeoutSeconds = defaultTimeoutSeconds);

    Result getShortenedURL(const QString &link) const;

    // The product shortener's address: characters that may not stand in an address are percent-escaped, those
    // that may ("/", "?", "&", "=", "#", ...) are kept.
    static QString escapedAddress(const QString &address);

private:
    Result getFerwyShortenedUrl(const QString &link) const;
    Result getCustomShortenedUrl(const QString &link) const;
    QString decodedIfBase64(const QString &link) const;

    bool m_forceShorten = false;
    bool m_base64Shorten = false;
    int m_timeoutSeconds = defaultTimeoutSeconds;
};
