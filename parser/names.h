// velk parser: what a name is. A script writes a name as ASCII letters, one
// or more; the parser reads names by this rule, and the embedding interface
// refuses to bind any other (no script could reach it).
#pragma once

#include <algorithm>
#include <string_view>

namespace velk::core {

inline bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Whether a script can write `name` as a variable or a call.
inline bool is_script_name(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), is_letter);
}

}  // namespace velk::core
