#pragma once
// HTTP Basic against the configured gateway accounts.
//
// Clients send the credentials with every request, and a PBKDF2 check costs tens of milliseconds by
// design, so a verified password is remembered as an HMAC under a key that lives only in this
// process; later requests compare HMACs in constant time. A failed check always pays the full cost.

#include <map>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>

namespace gwserver {

class Authenticator {
public:
    explicit Authenticator(std::map<std::string, std::string> accounts);

    // The account name when the Authorization header carries valid credentials.
    std::optional<std::string> check(std::string_view authorizationHeader);

    // The cheap part of check(), for the event loop: Accepted (account set) when the credentials
    // match a password verified before, Refused when the header cannot carry credentials, and
    // NeedsCheck when only check() with its full password hash can tell.
    enum class Quick { Accepted, Refused, NeedsCheck };
    Quick quickCheck(std::string_view authorizationHeader, std::string& account);

private:
    // Splits "Basic base64(user:password)"; false when malformed.
    static bool parse(std::string_view header, std::string& account, std::string& password);
    std::string tag(std::string_view account, std::string_view password) const;

    std::map<std::string, std::string> accounts_;
    std::string key_;
    std::shared_mutex mutex_;
    std::map<std::string, std::string> verified_;  // account -> tag of its verified password
};

}  // namespace gwserver
