// velk parser: reads source text straight into a tree of nodes. read_token
// reads one token or expression and returns a node, a parser signal (a
// token_msg), or nothing; read_block collects statements until "}" or the end.
#pragma once

#include <cstddef>
#include <string_view>

#include "velk/sinks.h"
#include "nodes/token_body.h"

namespace velk::core {

class source_reader {
public:
    source_reader(std::string_view source, text_sink& diagnostics)
        : source_(source), diagnostics_(diagnostics) {}

    // The statements up to a "}" or the end of the text, in a new block.
    owned<token_body> read_block();
    // One token or expression.
    node_ptr read_token();

private:
    void skip_blanks();
    bool at_end() const { return pos_ >= source_.size(); }
    char current() const { return source_[pos_]; }
    node_ptr syntax_error(std::string_view line);

    node_ptr read_string();
    node_ptr read_integer();
    node_ptr read_definition();
    node_ptr read_identifier();
    node_ptr read_call_arguments(std::string name);

    std::string_view source_;
    std::size_t pos_ = 0;
    text_sink& diagnostics_;
};

// Parses a whole script into one block. A block read inside another belongs
// to it; the resolver (resolver.h) then works out what each block can bind.
owned<token_body> parse_script(std::string_view source, text_sink& diagnostics);

}  // namespace velk::core
