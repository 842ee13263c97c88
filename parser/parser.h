// velk parser: reads source text straight into a tree of nodes. read_token
// reads one token or expression and returns a node, a parser signal (a
// token_msg), or nothing; read_block collects statements until "}" or the end.
#pragma once

#include <cstddef>
#include <string_view>

#include "nodes/token_body.h"
#include "parser/line_cursor.h"
#include "runtime/diagnostics.h"

namespace velk::core {

class source_reader {
public:
    // `first_line` is the number of the text's first line. With
    // `report_unclosed`, a block left open at the end of the text is
    // reported too (reading accepts it silently otherwise).
    source_reader(std::string_view source, diagnostic_stream& diagnostics, std::uint32_t first_line = 1,
                  bool report_unclosed = false)
        : source_(source), lines_(source, first_line), diagnostics_(diagnostics), report_unclosed_(report_unclosed) {}

    // The statements up to a "}" or the end of the text, in a new block;
    // `opened` is the place of the "{" that began it (line 0 for the
    // script's own block).
    owned<token_body> read_block(source_position opened = {});
    // One token or expression.
    node_ptr read_token();

private:
    void skip_blanks();
    bool at_end() const { return pos_ >= source_.size(); }
    char current() const { return source_[pos_]; }
    source_position place(std::size_t offset) { return lines_.at(offset); }
    node_ptr report_syntax_error(std::string_view line, std::size_t offset);

    node_ptr read_string();
    node_ptr read_integer();
    node_ptr read_definition();
    node_ptr read_identifier();
    node_ptr read_call_arguments(std::string name, source_position where);
    node_ptr unterminated_call(source_position where);

    std::string_view source_;
    std::size_t pos_ = 0;
    line_cursor lines_;
    diagnostic_stream& diagnostics_;
    bool report_unclosed_;
};

// Parses a whole script into one block. A block read inside another belongs
// to it; the resolver (resolver.h) then works out what each block can bind.
owned<token_body> parse_script(std::string_view source, diagnostic_stream& diagnostics, std::uint32_t first_line = 1);

}  // namespace velk::core
