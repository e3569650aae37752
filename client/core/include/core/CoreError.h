#pragma once

#include <stdexcept>
#include <string>

// Raised by the core routines when an input cannot be read (a bad date or hexadecimal text, a cipher text of
// the wrong size) or when hashing fails. The message is meant for the log or the developer, never for a
// secret: no routine puts key material or plain credentials into it.
class CoreError : public std::runtime_error {
public:
    explicit CoreError(const std::string& message) : std::runtime_error(message) {}
};
