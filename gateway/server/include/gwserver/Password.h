#pragma once
// Gateway account passwords are kept only as salted PBKDF2-HMAC-SHA256 records:
//   pbkdf2-sha256$<iterations>$<salt, base64>$<derived key, base64>

#include <string>
#include <string_view>

namespace gwserver {

inline constexpr int kPasswordIterations = 200000;

// A new record with a fresh random salt. Throws std::runtime_error when OpenSSL fails.
std::string hashPassword(std::string_view password, int iterations = kPasswordIterations);

// False for a wrong password and for a malformed record.
bool verifyPassword(std::string_view password, std::string_view record);

// Compares in time that depends only on the lengths.
bool constantTimeEqual(std::string_view a, std::string_view b);

}  // namespace gwserver
