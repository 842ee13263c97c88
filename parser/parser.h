// velk parser: reads source text straight into a tree of nodes. Each token
// is one node, a parser signal (a token_msg), or nothing; a block collects
// statements until "}" or the end. Blocks, calls, assignments and
// definitions that are still open wait on a stack in the heap, not on the
// native stack, so the depth of the text is bounded by memory alone.
#pragma once

#include <cstddef>
#include <deque>
#include <string_view>

#include "nodes/token_body.h"
#include "parser/line_cursor.h"
#include "runtime/diagnostics.h"

namespace velk::core {

class token_fncall;

class source_reader {
public:
    // `first_line` is the number of the text's first line. With
    // `report_unclosed`, a block left open at the end of the text is
    // reported too (reading accepts it silently otherwise).
    source_reader(std::string_view source, diagnostic_stream& diagnostics, std::uint32_t first_line = 1,
                  bool report_unclosed = false)
        : source_(source), lines_(source, first_line), diagnostics_(diagnostics), report_unclosed_(report_unclosed) {}

    // The statements up to a "}" or the end of the text, in a new block
    // (the script's own block: a "}" there ends the script).
    owned<token_body> read_block();

private:
    // The constructs that are open, innermost last: blocks (waiting for
    // statements), calls (for arguments), assignments (for their right-hand
    // side) and definitions (for their block, which is open right above);
    // each entry's kind is its node's own. A chunked stack: growing it never
    // moves what it holds, so deep text costs 8 bytes a level here. Counted
    // by the memory limit.
    using construct_stack = std::deque<node_ptr, node_pool::allocator<node_ptr>>;

    void skip_blanks();
    bool at_end() const { return pos_ >= source_.size(); }
    char current() const { return source_[pos_]; }
    source_position place(std::size_t offset) { return lines_.at(offset); }
    node_ptr report_syntax_error(std::string_view line, std::size_t offset);

    // Reads one token: returns it (or nothing), or opens a construct on
    // `open` and sets `opened`.
    node_ptr read_token(construct_stack& open, bool& opened);
    // Hands a token read to the innermost open construct; returns true and
    // sets `token` to the construct when that closed it.
    bool take(node_ptr& innermost, node_ptr& token);
    bool take_statement(token_body& block, node_ptr& token);
    void open_block(construct_stack& open, source_position brace);
    bool take_argument(token_fncall& call, node_ptr& token);

    node_ptr read_string();
    node_ptr read_integer();
    node_ptr read_definition(construct_stack& open, bool& opened);
    node_ptr read_identifier(construct_stack& open, bool& opened);
    node_ptr unterminated_call(source_position where);

    std::string_view source_;
    std::size_t pos_ = 0;
    line_cursor lines_;
    diagnostic_stream& diagnostics_;
    bool report_unclosed_;
    // With `report_unclosed_`: the place of each open block's "{" (line 0
    // for the script's block), innermost last.
    std::deque<source_position, node_pool::allocator<source_position>> braces_;
};

// Parses a whole script into one block. A block read inside another belongs
// to it; the resolver (resolver.h) then works out what each block can bind.
owned<token_body> parse_script(std::string_view source, diagnostic_stream& diagnostics, std::uint32_t first_line = 1);

}  // namespace velk::core
