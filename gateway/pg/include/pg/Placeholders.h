#pragma once
// The parameters of a statement text as the gateway writes them (`:name`, `@name`, `?N`), turned
// into PostgreSQL's `$1 .. $n`.

#include <string>
#include <string_view>
#include <vector>

namespace pg {

struct Placeholders {
    std::string text;                // the statement with $1 .. $n
    std::vector<std::string> names;  // names[i] is parameter i+1 as written (":p", "@v"); "" for ?N
};

// Scans the text once, leaving alone what sits in '...' and E'...' literals, "..." identifiers,
// $tag$...$tag$ bodies, -- and /* */ comments, and `::` casts. A name used twice is one parameter.
// `?N` is parameter N; a name takes the number after the largest one seen so far.
Placeholders rewritePlaceholders(std::string_view sql);

}  // namespace pg
