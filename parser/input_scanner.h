// velk parser: tells, line by line, when text typed into an interactive
// session makes a whole input. It carries the bracket depth and whether a
// string literal is open from one piece of text to the next, so each line is
// scanned once however long the input grows.
#pragma once

#include <cstdint>
#include <string_view>

namespace velk::core {

class input_scanner {
public:
    // Takes in the next piece of the input.
    void scan(std::string_view text);
    // Whether the text scanned so far closes every "{", "(" and "[" and every
    // string literal. The three kinds of bracket are counted together, one
    // closing sign against one opening sign; more closing than opening
    // counts as closed. A string runs from a double quote to the next one.
    bool is_complete() const { return !in_string_ && depth_ <= 0; }
    // Forgets everything scanned, for the next input.
    void reset() {
        depth_ = 0;
        in_string_ = false;
    }

private:
    std::int64_t depth_ = 0;  // opening signs less closing ones, outside strings
    bool in_string_ = false;
};

}  // namespace velk::core
