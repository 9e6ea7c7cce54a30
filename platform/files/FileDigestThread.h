#pragma once

#include "platform/security/Crypto.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

// A file's digest worked out on a thread of its own, so that it takes no time from whatever else reads the file
// meanwhile. Copies share the one result; when the last copy goes, a digest still running stops.
class FileDigestThread
{
public:
    // No digest.
    FileDigestThread() = default;
    static FileDigestThread start(Crypto::Algorithm algorithm, const QString &path);
    // Digests the file before returning.
    static FileDigestThread now(Crypto::Algorithm algorithm, const QString &path);

    // Waits for the digest; nullopt for none or an unreadable file.
    std::optional<QByteArray> result() const;

private:
    struct Running;

    std::shared_ptr<Running> m_running;
};
