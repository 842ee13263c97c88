// velk parser: the incremental scanner of interactive input.
#include "parser/input_scanner.h"

namespace velk::core {

void input_scanner::scan(std::string_view text) {
    for (const char c : text) {
        if (in_string_) {
            // Brackets inside a string are skipped, and the next double quote ends it: f("(") goes
            // to depth 1, passes over the quoted sign and returns to 0.
            in_string_ = c != '"';
            continue;
        }
        switch (c) {
        case '"': in_string_ = true; break;
        case '{':
        case '(':
        case '[': ++depth_; break;
        case '}':
        case ')':
        case ']': --depth_; break;
        default: break;
        }
    }
}

}  // namespace velk::core
