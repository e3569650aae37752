/*
 * Decides whether an HTTP Basic header names a configured account with its password. Both entry
 * points first parse the header and compute the HMAC tag of name and password. quickCheck only
 * compares the tag against the cache under a shared lock. check falls back to the PBKDF2
 * verification and, on success, stores the tag under an exclusive lock.
 */
#include "gwserver/Authenticator.h"

#include "gwserver/Base64.h"
#include "gwserver/Password.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <mutex>
#include <stdexcept>

namespace gwserver {

Authenticator::Authenticator(std::map<std::string, std::string> accounts)
    : accounts_(std::move(accounts)), key_(32, '\0') {
    // The key is fresh random bytes for each process, so cached tags mean nothing to another
    // process. Without randomness, construction throws.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(key_.data()), static_cast<int>(key_.size())) != 1)
        throw std::runtime_error("no random bytes for the credential cache");
}

std::string Authenticator::tag(std::string_view account, std::string_view password) const {
    std::string msg;
    msg.reserve(account.size() + 1 + password.size());
    // The NUL separates the name from the password inside the HMAC message. A tag is only ever
    // compared with the entry of the same account.
    msg.append(account).append(1, '\0').append(password);
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    HMAC(EVP_sha256(), key_.data(), static_cast<int>(key_.size()), reinterpret_cast<const unsigned char*>(msg.data()),
         msg.size(), out, &len);
    return std::string(reinterpret_cast<char*>(out), len);
}

bool Authenticator::parse(std::string_view header, std::string& account, std::string& password) {
    constexpr std::string_view scheme = "Basic ";
    // This rejects an empty credential part after "Basic " and any header over 1024 bytes, before
    // any decoding.
    if (header.size() <= scheme.size() || header.size() > 1024) return false;
    // The scheme word matches without regard to case, so "basic " is accepted, but the space after
    // it must be an actual space.
    for (std::size_t i = 0; i < scheme.size() - 1; ++i)
        if (std::tolower(static_cast<unsigned char>(header[i])) != std::tolower(static_cast<unsigned char>(scheme[i])))
            return false;
    if (header[scheme.size() - 1] != ' ') return false;
    std::string_view b64 = header.substr(scheme.size());
    while (!b64.empty() && b64.front() == ' ') b64.remove_prefix(1);
    while (!b64.empty() && b64.back() == ' ') b64.remove_suffix(1);
    auto decoded = base64Decode(b64);
    if (!decoded) return false;
    // The split is at the first colon, so passwords may contain colons: "u:a:b" gives account "u"
    // and password "a:b".
    auto colon = decoded->find(':');
    if (colon == std::string::npos) return false;
    account = decoded->substr(0, colon);
    password = decoded->substr(colon + 1);
    return true;
}

Authenticator::Quick Authenticator::quickCheck(std::string_view header, std::string& account) {
    std::string password;
    if (!parse(header, account, password)) return Quick::Refused;
    std::string t = tag(account, password);
    std::shared_lock lock(mutex_);
    auto it = verified_.find(account);
    // A miss or mismatch here never costs a hash. Unknown names also get NeedsCheck, so this
    // answer does not reveal which names exist.
    if (it != verified_.end() && constantTimeEqual(it->second, t)) return Quick::Accepted;
    return Quick::NeedsCheck;
}

std::optional<std::string> Authenticator::check(std::string_view header) {
    std::string account, password;
    if (!parse(header, account, password)) return std::nullopt;
    std::string t = tag(account, password);
    {
        std::shared_lock lock(mutex_);
        auto it = verified_.find(account);
        if (it != verified_.end() && constantTimeEqual(it->second, t)) return account;
    }
    auto acc = accounts_.find(account);
    if (acc == accounts_.end()) {
        // Same work as for a known name, so the answer time does not tell which names exist.
        static const std::string dummy = hashPassword("not an account");
        verifyPassword(password, dummy);
        return std::nullopt;
    }
    // Verification runs without the lock, so slow checks do not block cache readers. A success
    // replaces the account's earlier tag, so only the latest verified password is cached.
    if (!verifyPassword(password, acc->second)) return std::nullopt;
    std::unique_lock lock(mutex_);
    verified_[account] = std::move(t);
    return account;
}

}  // namespace gwserver
