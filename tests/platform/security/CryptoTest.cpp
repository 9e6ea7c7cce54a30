/*
 * Tests the Crypto helpers: digests and HMACs against fixed known-answer vectors, AES-256-CBC with
 * padding, chunked file hashing, and random bytes, numbers and strings. Each table is walked
 * inside one test, and the row's name or data is streamed into any failure to identify it. The AES
 * tests check the exact ciphertext and round trips, then check that decryption gives nullopt for
 * bad sizes, a wrong key, missing padding, truncation and empty input. File digests are compared
 * with the in-memory digest of the same bytes, and a stop flag that is already set must give
 * nothing.
 */
#include "platform/security/Crypto.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <set>

namespace {

using Algorithm = Crypto::Algorithm;

// data is a QByteArray, so an empty literal is a real zero-length message; hex is lower case
// because toHex produces lower case.
struct DigestCase
{
    Algorithm algorithm;
    QByteArray data;
    const char *hex;
};

// RFC 1321 (MD5) and FIPS 180 example messages.
const DigestCase digestCases[] = {
    {Algorithm::Md5, "", "d41d8cd98f00b204e9800998ecf8427e"},
    {Algorithm::Md5, "abc", "900150983cd24fb0d6963f7d28e17f72"},
    {Algorithm::Md5, "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {Algorithm::Md5, "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
    {Algorithm::Sha1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {Algorithm::Sha1, "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    {Algorithm::Sha256, "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {Algorithm::Sha256, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {Algorithm::Sha256, "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {Algorithm::Sha384, "abc",
     "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7"},
    {Algorithm::Sha512, "abc",
     "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
     "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
};

TEST(Crypto, DigestsMatchPublishedVectors)
{
    // The hex texts are compared instead of the raw bytes, so a mismatch is readable in the
    // output.
    for (const DigestCase &c : digestCases)
        EXPECT_EQ(Crypto::digest(c.algorithm, c.data).toHex(), QByteArray(c.hex)) << c.data.constData();
}

// name labels each row, because keys and messages repeat across rows and a key can be binary.
struct HmacCase
{
    const char *name;
    Algorithm algorithm;
    QByteArray key;
    QByteArray data;
    const char *hex;
};

// Twenty bytes of 0x0b; the MD5 row uses only the first 16 through left(16).
const QByteArray keyOf0b = QByteArray(20, '\x0b');
// 131 bytes is more than the block size of SHA-256 (64 bytes) and of SHA-384 and SHA-512 (128
// bytes).
const QByteArray longKey = QByteArray(131, '\xaa');  // longer than the block, so it is hashed first
const QByteArray hiThere = "Hi There";
const QByteArray jefeData = "what do ya want for nothing?";
const QByteArray longKeyData = "Test Using Larger Than Block-Size Key - Hash Key First";

// RFC 2202 (HMAC-MD5, HMAC-SHA1) and RFC 4231 (HMAC-SHA2) test cases.
const HmacCase hmacCases[] = {
    {"RFC 2202 MD5 1", Algorithm::Md5, keyOf0b.left(16), hiThere, "9294727a3638bb1c13f48ef8158bfc9d"},
    {"RFC 2202 MD5 2", Algorithm::Md5, "Jefe", jefeData, "750c783e6ab0b503eaa86e310a5db738"},
    {"RFC 2202 SHA1 1", Algorithm::Sha1, keyOf0b, hiThere, "b617318655057264e28bc0b6fb378c8ef146be00"},
    {"RFC 2202 SHA1 2", Algorithm::Sha1, "Jefe", jefeData, "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
    {"RFC 4231 SHA256 1", Algorithm::Sha256, keyOf0b, hiThere,
     "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
    {"RFC 4231 SHA256 2", Algorithm::Sha256, "Jefe", jefeData,
     "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
    {"RFC 4231 SHA256 6", Algorithm::Sha256, longKey, longKeyData,
     "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
    {"RFC 4231 SHA384 1", Algorithm::Sha384, keyOf0b, hiThere,
     "afd03944d84895626b0825f4ab46907f15f9dadbe4101ec682aa034c7cebc59cfaea9ea9076ede7f4af152e8b2fa9cb6"},
    {"RFC 4231 SHA384 2", Algorithm::Sha384, "Jefe", jefeData,
     "af45d2e376484031617f78d2b58a6b1b9c7ef464f5a01b47e42ec3736322445e8e2240ca5e69e2c78b3239ecfab21649"},
    {"RFC 4231 SHA384 6", Algorithm::Sha384, longKey, longKeyData,
     "4ece084485813e9088d2c63a041bc5b44f9ef1012a2b588f3cd11f05033ac4c60c2ef6ab4030fe8296248df163f44952"},
    {"RFC 4231 SHA512 1", Algorithm::Sha512, keyOf0b, hiThere,
     "87aa7cdea5ef619d4ff0b4241a1d6cb02379f4e2ce4ec2787ad0b30545e17cde"
     "daa833b7d6b8a702038b274eaea3f4e4be9d914eeb61f1702e696c203a126854"},
    {"RFC 4231 SHA512 2", Algorithm::Sha512, "Jefe", jefeData,
     "164b7a7bfcf819e2e395fbe73b56e0a387bd64222e831fd610270cd7ea250554"
     "9758bf75c05a994a6d034f65f8f0e6fdcaeab1a34d4a6b4b636e070a38bce737"},
    {"RFC 4231 SHA512 6", Algorithm::Sha512, longKey, longKeyData,
     "80b24263c7c1a3ebb71493c1dd7be8b49b46d1f41b4aeec1121b013783f8f352"
     "6b56d037e05f2598bd0fd2215d6a1e5295e64f73f63f0aec8b915a985d786598"},
};

// Only the row name is streamed, because the key may not be printable.
TEST(Crypto, HmacMatchesPublishedVectors)
{
    for (const HmacCase &c : hmacCases)
        EXPECT_EQ(Crypto::hmac(c.algorithm, c.key, c.data).toHex(), QByteArray(c.hex)) << c.name;
}

// NIST SP 800-38A, F.2.5 CBC-AES256.Encrypt: four whole blocks, so PKCS#7 adds one block of 0x10.
const QByteArray nistKey = QByteArray::fromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
const QByteArray nistIv = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
// Exactly 64 bytes, which is four AES blocks.
const QByteArray nistPlain = QByteArray::fromHex(
    "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
// Holds only the four fixed ciphertext blocks and not the padding block. It serves as the expected
// prefix and also as a ciphertext whose last block is not valid padding.
const QByteArray nistCipher = QByteArray::fromHex(
    "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
    "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b");

TEST(Crypto, AesCbcMatchesNistVectorWithPaddingBlock)
{
    // With a valid 32-byte key and a 16-byte IV the optional must hold a value.
    const std::optional<QByteArray> cipher = Crypto::aes256CbcEncrypt(nistKey, nistIv, nistPlain);
    ASSERT_TRUE(cipher);
    // 64 plain bytes give 80 cipher bytes; the extra 16 are the padding block.
    EXPECT_EQ(cipher->size(), nistPlain.size() + 16);
    // Only the first 64 bytes are fixed by the vector; the padding block is covered by the round
    // trip on the next line.
    EXPECT_EQ(cipher->left(nistCipher.size()).toHex(), nistCipher.toHex());
    EXPECT_EQ(Crypto::aes256CbcDecrypt(nistKey, nistIv, *cipher), nistPlain);
}

TEST(Crypto, AesCbcRoundTripsEveryLengthAroundTheBlockSize)
{
    const QByteArray key = Crypto::randomBytes(32);
    const QByteArray iv = Crypto::randomBytes(16);
    // The lengths sit on both sides of each block boundary, plus empty input and a length of many
    // blocks.
    for (const int length : {0, 1, 15, 16, 17, 31, 32, 1000}) {
        const QByteArray plain = Crypto::randomBytes(length);
        const std::optional<QByteArray> cipher = Crypto::aes256CbcEncrypt(key, iv, plain);
        ASSERT_TRUE(cipher) << length;
        // Padding is always added, so the size is (length/16 + 1) blocks: 0 and 15 give 16 bytes,
        // 16 and 17 give 32, and 1000 gives 1008.
        EXPECT_EQ(cipher->size(), (length / 16 + 1) * 16) << length;
        EXPECT_EQ(Crypto::aes256CbcDecrypt(key, iv, *cipher), plain) << length;
    }
}

TEST(Crypto, AesCbcRejectsBadKeyIvPaddingAndData)
{
    // "a short secret" is 14 bytes, so this cipher is a single 16-byte block.
    const QByteArray cipher = *Crypto::aes256CbcEncrypt(nistKey, nistIv, "a short secret");
    QByteArray otherKey = nistKey;
    // Flipping the lowest bit of the first byte gives a key of the right length that differs by
    // one bit; decryption with it must still come back empty.
    otherKey[0] = static_cast<char>(otherKey[0] ^ 0x01);
    const struct
    {
        const char *name;
        QByteArray key;
        QByteArray iv;
        QByteArray cipher;
    } cases[] = {
        {"short key", nistKey.left(31), nistIv, cipher},
        {"long key", nistKey + "x", nistIv, cipher},
        {"short iv", nistKey, nistIv.left(15), cipher},
        {"wrong key", otherKey, nistIv, cipher},
        {"no padding block", nistKey, nistIv, nistCipher},
        {"truncated", nistKey, nistIv, cipher.left(cipher.size() - 1)},
        {"empty", nistKey, nistIv, QByteArray()},
    };
    // "no padding block" ends on a data block instead of padding, "truncated" leaves 15 bytes,
    // which is not a whole block, and "empty" has no block at all.
    for (const auto &c : cases)
        EXPECT_EQ(Crypto::aes256CbcDecrypt(c.key, c.iv, c.cipher), std::nullopt) << c.name;
    // Encryption checks sizes too: a 16-byte key and an empty IV both give nullopt.
    EXPECT_EQ(Crypto::aes256CbcEncrypt(nistKey.left(16), nistIv, "plain"), std::nullopt);
    EXPECT_EQ(Crypto::aes256CbcEncrypt(nistKey, QByteArray(), "plain"), std::nullopt);
}

TEST(Crypto, FileDigestEqualsDigestOfContent)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Sizes around the read chunk, so the last partial chunk and exact multiples are both hashed.
    for (const qint64 size : {qint64(0), qint64(5), qint64(1024 * 1024), qint64(3 * 1024 * 1024 + 7)}) {
        // Random content makes any chunk-ordering or chunk-skipping mistake change the digest.
        const QByteArray content = Crypto::randomBytes(static_cast<int>(size));
        const QString path = folder.filePath(QString::number(size));
        ASSERT_TRUE(TestFiles::write(path, content));
        // Every algorithm is checked at every size, so a problem that appears only for one digest
        // width would still show.
        for (const Algorithm algorithm :
             {Algorithm::Md5, Algorithm::Sha1, Algorithm::Sha256, Algorithm::Sha384, Algorithm::Sha512})
            EXPECT_EQ(Crypto::fileDigest(algorithm, path), Crypto::digest(algorithm, content)) << size;
    }
}

TEST(Crypto, FileDigestOfUnreadablePathIsNothing)
{
    QTemporaryDir folder;
    // A missing file and a directory, which exists but cannot be read as a file, must both give
    // nullopt.
    for (const QString &path : {folder.filePath("missing"), folder.path()})
        EXPECT_EQ(Crypto::fileDigest(Algorithm::Sha256, path), std::nullopt) << path.toStdString();
}

TEST(Crypto, StoppedFileDigestIsNothing)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("file");
    ASSERT_TRUE(TestFiles::write(path, "content"));
    // The flag is set before the call, so even a seven-byte file must give nothing instead of a
    // finished hash.
    const std::atomic_bool stop{true};
    EXPECT_EQ(Crypto::fileDigest(Algorithm::Sha256, path, &stop), std::nullopt);
}

TEST(Crypto, RandomBytesHaveTheRequestedLengthAndDiffer)
{
    EXPECT_TRUE(Crypto::randomBytes(0).isEmpty());
    EXPECT_EQ(Crypto::randomBytes(48).size(), 48);
    // Two equal 32-byte draws are practically impossible, so equality points to a fixed or
    // repeating source.
    EXPECT_NE(Crypto::randomBytes(32), Crypto::randomBytes(32));
    std::set<quint32> numbers;
    for (int i = 0; i < 64; ++i)
        numbers.insert(Crypto::randomUInt32());
    // Up to four repeats among 64 draws are allowed, so chance collisions do not fail the test
    // while a constant or narrow source still does.
    EXPECT_GT(numbers.size(), 60u);
}

TEST(Crypto, RandomStringsTakeOnlyTheAlphabetsCharacters)
{
    EXPECT_TRUE(Crypto::randomString(0, u"ab").isEmpty());
    // Zero and negative lengths both give an empty string.
    EXPECT_TRUE(Crypto::randomString(-3, u"ab").isEmpty());
    const QString text = Crypto::randomString(256, u"xy");
    EXPECT_EQ(text.size(), 256);
    // The two counts adding up to 256 shows that no other character appears; the next line then
    // needs both letters, which 256 draws make all but certain.
    EXPECT_EQ(text.count('x') + text.count('y'), 256);
    EXPECT_TRUE(text.contains('x') && text.contains('y'));
}

}
