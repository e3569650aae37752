/*
 * Rewrites named (:name, @name) and numbered (?N) placeholders in SQL text into PostgreSQL's $N
 * form, scanning left to right in one pass. Quoted strings, quoted identifiers, line and nested
 * block comments, dollar-quoted bodies, identifiers and :: casts are copied through unchanged, so
 * placeholder-like text inside them is never renumbered. Each new name takes the number after the
 * largest seen so far and a repeated name reuses its number. out.names holds each name at index
 * number-1 and leaves entries reached only by ?N empty.
 */
#include "pg/Placeholders.h"

#include <map>

namespace pg {
namespace {

bool identStart(char c) {
    // Bytes of 0x80 and above count as identifier characters, so multibyte UTF-8 names stay in one
    // piece.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}
bool identChar(char c) { return identStart(c) || (c >= '0' && c <= '9'); }
bool digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

Placeholders rewritePlaceholders(std::string_view s) {
    Placeholders out;
    out.text.reserve(s.size() + 8);
    std::map<std::string, int, std::less<>> byName;
    int largest = 0;
    // Grows names so that index n-1 exists; any entries skipped on the way stay
    // default-constructed.
    auto slot = [&](int n, std::string name) {
        if (static_cast<int>(out.names.size()) < n) out.names.resize(static_cast<std::size_t>(n));
        out.names[static_cast<std::size_t>(n - 1)] = std::move(name);
    };
    const std::size_t n = s.size();
    std::size_t i = 0;
    // Copies s[i, j) to the output and moves on.
    auto copyTo = [&](std::size_t j) {
        // Clamping lets an unterminated quote or comment, where the caller passes n+1, copy
        // through to the end of the text.
        if (j > n) j = n;
        out.text.append(s.substr(i, j - i));
        i = j;
    };
    while (i < n) {
        const char c = s[i];
        const char next = i + 1 < n ? s[i + 1] : '\0';
        if (c == '\'') {
            // E'...' takes backslash escapes; standard strings only double the quote.
            const bool escapes = i > 0 && (s[i - 1] == 'E' || s[i - 1] == 'e') && (i < 2 || !identChar(s[i - 2]));
            std::size_t j = i + 1;
            while (j < n) {
                if (escapes && s[j] == '\\') {
                    // Skipping two characters keeps an escaped quote, as in E'\'', from ending the
                    // string.
                    j += 2;
                    continue;
                }
                if (s[j] == '\'') {
                    if (j + 1 < n && s[j + 1] == '\'') {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            copyTo(j + 1);
        } else if (c == '"') {
            std::size_t j = i + 1;
            while (j < n) {
                if (s[j] == '"') {
                    if (j + 1 < n && s[j + 1] == '"') {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            copyTo(j + 1);
        } else if (c == '-' && next == '-') {
            const std::size_t eol = s.find('\n', i);
            copyTo(eol == std::string_view::npos ? n : eol);
        } else if (c == '/' && next == '*') {
            // Block comments nest in PostgreSQL.
            int depth = 0;
            std::size_t j = i;
            while (j < n) {
                if (s[j] == '/' && j + 1 < n && s[j + 1] == '*') {
                    ++depth;
                    j += 2;
                } else if (s[j] == '*' && j + 1 < n && s[j + 1] == '/') {
                    j += 2;
                    if (--depth == 0) break;
                } else
                    ++j;
            }
            copyTo(j);
        } else if (c == '$' && (next == '$' || identStart(next)) && (i == 0 || !identChar(s[i - 1]))) {
            // $tag$ ... $tag$ (a $1 that is already there is copied as it is).
            std::size_t j = i + 1;
            while (j < n && s[j] != '$' && identChar(s[j])) ++j;
            if (j < n && s[j] == '$') {
                const std::string_view tag = s.substr(i, j - i + 1);
                const std::size_t end = s.find(tag, j + 1);
                // Without a matching closing tag, the rest of the text is copied as the body.
                copyTo(end == std::string_view::npos ? n : end + tag.size());
            } else {
                // Only the $ and the identifier characters after it are copied, e.g. $abc with no
                // closing $.
                copyTo(j);
            }
        } else if (identChar(c)) {
            // Taking whole identifiers, $ included, keeps names such as x$1 intact and leaves an E
            // just before a quote for the string branch to see.
            std::size_t j = i + 1;
            while (j < n && (identChar(s[j]) || s[j] == '$')) ++j;
            copyTo(j);
        } else if (c == ':' && next == ':') {
            // Copying both colons stops a cast such as :f::int from being read as a parameter
            // named :int.
            copyTo(i + 2);
        } else if ((c == ':' || c == '@') && identStart(next)) {
            std::size_t j = i + 1;
            while (j < n && identChar(s[j])) ++j;
            // The name keeps its leading : or @, so :x and @x get different numbers.
            std::string name(s.substr(i, j - i));
            auto it = byName.find(name);
            int number;
            if (it != byName.end()) {
                number = it->second;
            } else {
                // After :i, :b and ?3, largest is 3, so a new :f becomes $4.
                number = ++largest;
                byName.emplace(name, number);
                slot(number, name);
            }
            out.text += '$';
            out.text += std::to_string(number);
            i = j;
        } else if (c == '?' && digit(next)) {
            std::size_t j = i + 1;
            while (j < n && digit(s[j])) ++j;
            // Reading at most six digits keeps stoi from overflowing; 0 or anything above 65535 is
            // copied as written.
            const int number = std::stoi(std::string(s.substr(i + 1, std::min<std::size_t>(j - i - 1, 6))));
            if (number < 1 || number > 65535) {
                copyTo(j);
                continue;
            }
            if (number > largest) largest = number;
            if (static_cast<int>(out.names.size()) < number) out.names.resize(static_cast<std::size_t>(number));
            out.text += '$';
            out.text += std::to_string(number);
            i = j;
        } else {
            copyTo(i + 1);
        }
    }
    return out;
}

}  // namespace pg
