#pragma once

#include <QDateTime>
#include <QString>

// The signature that the product's services (the link shortener, the access-restricted links) check: the MD5 of
// the program's request key followed by the time stamp. The key is a setting (UploadSettings::productRequestKey)
// whose default is the value the services know, so tests can use their own.
class RequestSignature
{
public:
    // 32 lower-case hexadecimal digits of the MD5 of the text's UTF-8 bytes, up to the first zero byte.
    static QString md5(const QString &text);
    static QString requestKey();
    // Whole seconds since 1970, truncated, as decimal text.
    static QString timestamp(const QDateTime &moment);
    static QString signature(const QString &timestamp);
};
