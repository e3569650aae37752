#pragma once
// Standard base64 (RFC 4648, with padding) for blobs on the wire and for HTTP Basic credentials.

#include <optional>
#include <string>
#include <string_view>

namespace gwserver {

std::string base64Encode(std::string_view bytes);
void base64Append(std::string& out, std::string_view bytes);

// Strict: only the standard alphabet, length a multiple of 4, padding only at the end.
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace gwserver
