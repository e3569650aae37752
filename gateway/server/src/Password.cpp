/*
 * Stores and checks passwords as PBKDF2-HMAC-SHA256 records of the form scheme$iterations$base64
 * salt$base64 key. hashPassword draws a 16-byte random salt and derives a 32-byte key.
 * verifyPassword splits a record, validates each part and compares a fresh derivation against the
 * stored key.
 */
#include "gwserver/Password.h"

#include "gwserver/Base64.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <charconv>
#include <stdexcept>
#include <vector>

namespace gwserver {

namespace {
constexpr std::string_view kScheme = "pbkdf2-sha256";
constexpr int kSaltBytes = 16;
constexpr int kKeyBytes = 32;

// Throws when OpenSSL reports failure. Sizes are cast to int as its interface takes them.
std::string derive(std::string_view password, std::string_view salt, int iterations, std::size_t keyBytes) {
    std::string key(keyBytes, '\0');
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                          iterations, EVP_sha256(), static_cast<int>(key.size()),
                          reinterpret_cast<unsigned char*>(key.data())) != 1)
        throw std::runtime_error("PBKDF2 failed");
    return key;
}

// Keeps empty parts: "a$$b" gives a, an empty part and b, and a trailing separator adds an empty
// last part.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t p = s.find(sep, start);
        parts.push_back(s.substr(start, p == std::string_view::npos ? std::string_view::npos : p - start));
        if (p == std::string_view::npos) return parts;
        start = p + 1;
    }
}
}  // namespace

bool constantTimeEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // Only equal-length inputs reach CRYPTO_memcmp, whose running time does not depend on where
    // the bytes differ. Two empty strings compare equal.
    return a.empty() || CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string hashPassword(std::string_view password, int iterations) {
    std::string salt(kSaltBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), kSaltBytes) != 1)
        throw std::runtime_error("no random bytes for the salt");
    return std::string(kScheme) + "$" + std::to_string(iterations) + "$" + base64Encode(salt) + "$" +
           base64Encode(derive(password, salt, iterations, kKeyBytes));
}

bool verifyPassword(std::string_view password, std::string_view record) {
    auto parts = split(record, '$');
    if (parts.size() != 4 || parts[0] != kScheme) return false;
    int iterations = 0;
    auto [end, ec] = std::from_chars(parts[1].data(), parts[1].data() + parts[1].size(), iterations);
    // The iteration count must be all digits and between 1 and 10,000,000, or the record fails.
    if (ec != std::errc() || end != parts[1].data() + parts[1].size() || iterations < 1 || iterations > 10000000)
        return false;
    auto salt = base64Decode(parts[2]);
    auto expected = base64Decode(parts[3]);
    if (!salt || !expected || expected->empty()) return false;
    // The key is derived at the stored key's length, so records with other key sizes still verify.
    return constantTimeEqual(derive(password, *salt, iterations, expected->size()), *expected);
}

}  // namespace gwserver
