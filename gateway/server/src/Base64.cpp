/*
 * Converts between bytes and standard padded base64. Encoding maps each 3 bytes to 4 alphabet
 * characters and pads a 1- or 2-byte tail with '='. Decoding uses a reverse table built at compile
 * time and accepts only the one canonical encoding of each byte string.
 */
#include "gwserver/Base64.h"

#include <array>
#include <cstdint>

namespace gwserver {

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// -1 marks every byte outside the alphabet, '=' included.
constexpr std::array<std::int8_t, 256> makeReverse() {
    std::array<std::int8_t, 256> r{};
    for (auto& v : r) v = -1;
    for (int i = 0; i < 64; ++i) r[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
    return r;
}
constexpr auto kReverse = makeReverse();
}  // namespace

void base64Append(std::string& out, std::string_view in) {
    // This reserves the exact output size: 4 bytes give (4+2)/3*4 = 8 characters.
    out.reserve(out.size() + (in.size() + 2) / 3 * 4);
    std::size_t i = 0;
    auto byte = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(in[k])); };
    for (; i + 3 <= in.size(); i += 3) {
        std::uint32_t v = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
        out += kAlphabet[v >> 18 & 63];
        out += kAlphabet[v >> 12 & 63];
        out += kAlphabet[v >> 6 & 63];
        out += kAlphabet[v & 63];
    }
    // A 1-byte tail gives two characters plus "==", and a 2-byte tail gives three characters plus
    // "=".
    if (std::size_t rest = in.size() - i) {
        std::uint32_t v = byte(i) << 16 | (rest == 2 ? byte(i + 1) << 8 : 0);
        out += kAlphabet[v >> 18 & 63];
        out += kAlphabet[v >> 12 & 63];
        out += rest == 2 ? kAlphabet[v >> 6 & 63] : '=';
        out += '=';
    }
}

std::string base64Encode(std::string_view bytes) {
    std::string out;
    base64Append(out, bytes);
    return out;
}

std::optional<std::string> base64Decode(std::string_view text) {
    // Empty text passes this check and decodes to an empty string.
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        bool last = i + 4 == text.size();
        int pad = 0;
        std::uint32_t v = 0;
        for (int k = 0; k < 4; ++k) {
            unsigned char c = static_cast<unsigned char>(text[i + k]);
            // '=' counts as padding only in positions 2 and 3 of the last group. Shifting v keeps
            // the decoded bytes aligned.
            if (c == '=' && last && k >= 2) {
                ++pad;
                v <<= 6;
                continue;
            }
            // pad > 0 here means a data character came after '=', as in "AB=C", which is rejected.
            if (pad > 0 || kReverse[c] < 0) return std::nullopt;
            v = v << 6 | static_cast<std::uint32_t>(kReverse[c]);
        }
        // Unused bits must be zero, so every byte string has exactly one encoding.
        if ((pad == 1 && (v & 0xff)) || (pad == 2 && (v & 0xffff))) return std::nullopt;
        out += static_cast<char>(v >> 16 & 0xff);
        // Each padding character drops one output byte.
        if (pad < 2) out += static_cast<char>(v >> 8 & 0xff);
        if (pad < 1) out += static_cast<char>(v & 0xff);
    }
    return out;
}

}  // namespace gwserver
