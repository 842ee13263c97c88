// velk formatter: the tree the layout is chosen from. It is read again from
// the source text (read_layout_tree), after the parser has found no syntax
// error, and keeps what the parser's nodes drop: the exact bytes of every
// literal and parameter list, and where blank lines separated statements.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velk::format {

enum class piece_kind : std::uint8_t {
    leaf,        // a string (its quotes included), an integer, a name, or a
                 // signal byte or ";" as an assignment's right-hand side
    block,       // parts: its statements
    definition,  // text: the bytes between "[" and "]"; parts: its block
    call,        // text: the callee; parts: the arguments
    assignment,  // text: the target; parts: the right-hand side
};

struct piece {
    piece_kind kind = piece_kind::leaf;
    // Computed bottom-up as the piece is read, for the layout:
    bool tall = false;          // cannot be written on one line
    bool holds_block = false;   // is or holds a block
    bool blank_before = false;  // a statement after a blank line
    std::uint32_t width = 0;    // length on one line, saturated
    std::string_view text;
    std::vector<piece> parts;

    piece() = default;
    piece(piece&&) noexcept = default;
    piece& operator=(piece&&) noexcept = default;
    // Load-bearing (a script of millions of nested blocks is formatted as
    // a flat one is): the parts are taken apart from a list in the heap,
    // not by each part's destructor calling the next.
    ~piece() {
        if (!parts.empty()) take_apart();
    }

private:
    void take_apart() noexcept;
};

// The pieces of `source` (which must read without a syntax error) as one
// block, the script's. `end` is left just past a "}" that ends the script
// before the end of the text (what follows is not read), else at npos.
void read_layout_tree(std::string_view source, piece& script, std::size_t& end);

// The parameter names of a definition's raw list, as the parser reads them.
std::vector<std::string> parameter_names(std::string_view raw);

}  // namespace velk::format
