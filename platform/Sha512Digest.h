#pragma once

#include <QByteArray>

#include <memory>

struct evp_md_ctx_st;

// SHA-512 over data that arrives in pieces, so that a large body never has to be held whole.
class Sha512Digest
{
public:
    Sha512Digest();
    ~Sha512Digest();
    Sha512Digest(const Sha512Digest &) = delete;
    Sha512Digest &operator=(const Sha512Digest &) = delete;

    void add(const char *data, qsizetype size);
    void add(const QByteArray &data);
    // The 64 bytes of the digest; nothing can be added afterwards.
    QByteArray result();

private:
    std::unique_ptr<evp_md_ctx_st, void (*)(evp_md_ctx_st *)> m_context;
};
