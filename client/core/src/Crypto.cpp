/*
 * Turns hex text into bytes and back, enciphers short texts with AES-128 in ECB mode under a key
 * taken from a text, and makes two kinds of password digest. EncipherText and DecipherText share
 * one layout, all written as hex: four length bytes, least significant first, then the plain bytes
 * filled with zeros to whole 16-byte blocks. md5 and UserPasswordDigest hash UTF-16 code units.
 * MakePasswordDigest and PasswordDigestMatches share the text "pbkdf2-sha256$iterations$salt$hash"
 * with a random salt. OpenSSL failures and malformed hex end in a CoreError.
 */
#include "core/Crypto.h"

#include "core/CoreError.h"

#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace {

int HexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
}

// The key is the first 16 bytes of the local 8-bit encoding, filled with zero bytes: "-42" gives
// its three bytes and 13 zeros, and an empty key gives 16 zeros.
QByteArray AesKey(const QString& key) {
    QByteArray bytes = key.toLocal8Bit().left(16);
    bytes.append(QByteArray(16 - bytes.size(), '\0'));
    return bytes;
}

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Padding is switched off, so the input must already be whole 16-byte blocks, or the final step
// fails and a CoreError is thrown. The output has one spare block of room and is cut to the bytes
// actually written.
QByteArray AesEcb(const QByteArray& key, const QByteArray& input, bool encrypt) {
    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    QByteArray out(input.size() + 16, '\0');
    int written = 0;
    int tail = 0;
    const auto* k = reinterpret_cast<const unsigned char*>(key.constData());
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr, k, nullptr, encrypt ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1 ||
        EVP_CipherUpdate(ctx.get(), o, &written, reinterpret_cast<const unsigned char*>(input.constData()),
                         int(input.size())) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), o + written, &tail) != 1)
        throw CoreError("AES-128 cipher failed");
    out.truncate(written + tail);
    return out;
}

QString Hex(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex()); }

constexpr int PasswordIterations = 200000;

QByteArray Pbkdf2(const QString& password, const QByteArray& salt, int iterations) {
    const QByteArray pass = password.toUtf8();
    QByteArray out(32, '\0');
    if (PKCS5_PBKDF2_HMAC(pass.constData(), int(pass.size()), reinterpret_cast<const unsigned char*>(salt.constData()),
                          int(salt.size()), iterations, EVP_sha256(), int(out.size()),
                          reinterpret_cast<unsigned char*>(out.data())) != 1)
        throw CoreError("PBKDF2 failed");
    return out;
}

}  // namespace

QByteArray HexToBytes(const QString& hex) {
    // Odd length throws before any pair is read, so the loop can always read i + 1.
    if (hex.size() % 2 != 0) throw CoreError("Hexadecimal text of odd length");
    QByteArray out;
    out.reserve(hex.size() / 2);
    for (qsizetype i = 0; i < hex.size(); i += 2) {
        const int hi = HexValue(hex.at(i));
        const int lo = HexValue(hex.at(i + 1));
        if (hi < 0 || lo < 0) throw CoreError("'" + hex.mid(i, 2).toStdString() + "' is not a valid hexadecimal value");
        out.append(char(hi * 16 + lo));
    }
    return out;
}

QString DecipherText(const QString& key, const QString& hex) {
    const QByteArray bytes = HexToBytes(hex);
    // The four length bytes are skipped, not checked, and the plain text keeps its zero fill for
    // callers to trim; "00000000" alone gives an empty text.
    if (bytes.size() < 4 || (bytes.size() - 4) % 16 != 0) throw CoreError("Invalid buffer size for decryption");
    const QByteArray plain = AesEcb(AesKey(key), bytes.mid(4), false);
    return QString::fromLocal8Bit(plain);
}

QString EncipherText(const QString& key, const QString& plain) {
    QByteArray bytes = plain.toLocal8Bit();
    const auto length = quint32(bytes.size());
    QByteArray out;
    // Length bytes, least significant first: 5 bytes of plain text give 05 00 00 00.
    for (int i = 0; i < 4; ++i) out.append(char((length >> (8 * i)) & 0xFF));
    // Zero fill to the next block: 5 bytes get 11 zeros, 16 bytes get none, and an empty text
    // stays without blocks.
    bytes.append(QByteArray((16 - bytes.size() % 16) % 16, '\0'));
    out.append(AesEcb(AesKey(key), bytes, true));
    return Hex(out).toUpper();
}

QString md5(const QString& text) {
    QByteArray data;
    data.reserve(text.size() * 2);
    // Low byte then high byte of each UTF-16 code unit, so "abc" is hashed as a, 0, b, 0, c, 0.
    for (QChar c : text) {
        data.append(char(c.unicode() & 0xFF));
        data.append(char(c.unicode() >> 8));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(data.constData(), size_t(data.size()), digest, &size, EVP_md5(), nullptr) != 1 || size != 16)
        throw CoreError("MD5 hashing failed");
    return Hex(QByteArray(reinterpret_cast<const char*>(digest), int(size)));
}

QString MakePasswordDigest(const QString& password) {
    QByteArray salt(16, '\0');
    // A fresh 16-byte salt on each call, so two digests of one password differ.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), int(salt.size())) != 1)
        throw CoreError("No random bytes for the password salt");
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(PasswordIterations)
        .arg(Hex(salt), Hex(Pbkdf2(password, salt, PasswordIterations)));
}

bool PasswordDigestMatches(const QString& digest, const QString& password) {
    const QStringList parts = digest.split(u'$');
    // Any malformed digest gives false rather than an error, so a damaged stored value simply
    // fails to match.
    if (parts.size() != 4 || parts[0] != QLatin1String("pbkdf2-sha256")) return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    // The bound keeps a stored iteration count from making one check run arbitrarily long.
    if (!ok || iterations < 1 || iterations > 10000000) return false;
    QByteArray salt, expected;
    try {
        salt = HexToBytes(parts[2]);
        expected = HexToBytes(parts[3]);
    } catch (const CoreError&) {
        return false;
    }
    if (salt.isEmpty() || expected.size() != 32) return false;
    const QByteArray actual = Pbkdf2(password, salt, iterations);
    return CRYPTO_memcmp(actual.constData(), expected.constData(), 32) == 0;
}

QString UserPasswordDigest(qint64 userCode, const QString& password) {
    // PasswordSalt goes in as one character between the decimal user code and the password.
    return md5(QString::number(userCode) + QChar(PasswordSalt) + password);
}
