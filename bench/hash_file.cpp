// Prints the SHA-256 of a file as `openssl dgst -sha256 -r` does, through the engine's file digest alone: for
// profiling the digest (perf record bench/hash_file FILE), never for a row of run-all.sh's table.
//   hash_file FILE
#include "platform/security/Crypto.h"

#include <QString>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fputs("usage: hash_file FILE\n", stderr);
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const std::optional<QByteArray> digest = Crypto::fileDigest(Crypto::Algorithm::Sha256, path);
    if (!digest) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    std::printf("%s *%s\n", digest->toHex().constData(), argv[1]);
    return 0;
}
