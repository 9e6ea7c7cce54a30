#pragma once

#include "platform/files/FileDigestThread.h"

#include <QString>

// The SHA-256 of an upload's item as 64 lower-case hex digits. A large item is hashed on a thread of its own while it
// is sent, so that no pass over it comes before the first byte leaves; a small one, or one whose hash the link copied
// at the transfer's start carries, is hashed before the transfer. Copies share the one result; when the last copy
// goes, a hash still running stops.
class ItemHash
{
public:
    // No hash: a folder.
    ItemHash() = default;
    // Starts hashing the file.
    static ItemHash start(const QString &path);
    // Hashes the file before returning, for when the hash is needed before the transfer starts.
    static ItemHash now(const QString &path);

    // Waits for the hash; empty for none or an unreadable file.
    QString result() const;

private:
    explicit ItemHash(FileDigestThread digest) : m_digest(std::move(digest)) {}

    FileDigestThread m_digest;
};
