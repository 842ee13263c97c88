// velk parser: the token reader and the block parser. Each function carries
// the rule it reads. The grammar, informally:
//   block      := { token } ( "}" | end of text )
//   token      := string | integer | ";" | "{" block | definition
//               | "}" | "," | "]" | ")" | identifier-expression
//   definition := "[" { name-byte | "," | blank } "]" blanks "{" block
//   identifier-expression := letters blanks ( "(" arguments | "=" blanks token | )
//   arguments  := { token | ";" | "," } ")"
#include "parser/parser.h"

#include <cstdint>

#include "nodes/composite_tokens.h"
#include "nodes/leaf_tokens.h"
#include "parser/names.h"
#include "runtime/messages.h"
#include "runtime/stack_guard.h"

namespace velk::core {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void source_reader::skip_blanks() {
    while (!at_end() && is_blank(current())) ++pos_;
}

// The error value that takes the place of a construct that failed to read;
// it keeps the place of the fault for the lines that pass it on.
node_ptr source_reader::report_syntax_error(std::string_view line, std::size_t offset) {
    const source_position where = place(offset);
    diagnostics_.report(line, where);
    return make_node<token_msg>(MSG_ERROR, where);
}

// block := { token } ( "}" | end of text )
owned<token_body> source_reader::read_block(source_position opened) {
    auto block = make_node<token_body>();
    do {
        node_ptr token = read_token();
        if (!token) continue;
        if (token->kind_code == KIND_MSG) {
            if (is_msg(*token, MSG_CLOSE_BRACE)) return block;
            diagnostics_.report(messages::unexpected_in_block, static_cast<const token_msg&>(*token).where);
            continue;
        }
        block->statements.push_back(std::move(token));
    } while (!at_end());
    if (report_unclosed_ && opened.line != 0 && !stack_guard::tripped())
        diagnostics_.report(messages::unterminated_block, opened);
    return block;
}

// token := string | integer | ";" | "{" block | definition | signal | identifier-expression
node_ptr source_reader::read_token() {
    if (stack_guard::trip_if_exhausted()) {
        pos_ = source_.size();
        return nullptr;
    }
    skip_blanks();
    if (at_end()) return nullptr;
    const std::size_t start = pos_;
    auto signal = [&](std::int32_t code) -> node_ptr {
        ++pos_;
        return make_node<token_msg>(code, place(start));
    };
    switch (current()) {
    case '"': return read_string();
    case ';': ++pos_; return nullptr;
    case '{': ++pos_; return read_block(place(start));
    case '[': return read_definition();
    case '}': return signal(MSG_CLOSE_BRACE);
    case ',': return signal(MSG_COMMA);
    case ']': return signal(MSG_CLOSE_BRACKET);
    case ')': return signal(MSG_CLOSE_PAREN);
    default:
        if (is_digit(current())) return read_integer();
        return read_identifier();
    }
}

// string := '"' { any byte but '"' } '"'
node_ptr source_reader::read_string() {
    const std::size_t quote = pos_;
    std::size_t start = ++pos_;
    std::size_t close = source_.find('"', start);
    if (close == std::string_view::npos) {
        pos_ = source_.size();
        return report_syntax_error(messages::unterminated_string, quote);
    }
    pos_ = close + 1;
    return make_node<token_string>(std::string(source_.substr(start, close - start)));
}

// integer := digit { digit }, at most 2147483647
node_ptr source_reader::read_integer() {
    const std::size_t start = pos_;
    std::int64_t value = 0;
    bool in_range = true;
    for (; !at_end() && is_digit(current()); ++pos_) {
        value = value * 10 + (current() - '0');
        if (value > INT32_MAX) {
            in_range = false;
            value = INT32_MAX;
        }
    }
    if (!in_range) return report_syntax_error(messages::integer_out_of_range, start);
    return make_node<token_num>(static_cast<std::int32_t>(value));
}

// definition := "[" { name-byte | "," | blank } "]" blanks "{" block
node_ptr source_reader::read_definition() {
    auto definition = make_node<token_fndef>(place(pos_));
    ++pos_;
    std::string name;
    for (; !at_end() && current() != ']'; ++pos_) {
        char c = current();
        if (c == ',') {
            definition->param_names.push_back(std::move(name));
            name.clear();
        } else if (!is_blank(c)) {
            name += c;
        }
    }
    if (!name.empty()) definition->param_names.push_back(std::move(name));
    if (!at_end()) ++pos_;  // the "]"
    skip_blanks();
    if (at_end() || current() != '{') return report_syntax_error(messages::invalid_definition, pos_);
    const source_position brace = place(pos_++);
    definition->block = read_block(brace);
    return definition;
}

// identifier-expression := letters blanks ( "(" arguments | "=" blanks token | )
node_ptr source_reader::read_identifier() {
    std::size_t start = pos_;
    while (!at_end() && is_letter(current())) ++pos_;
    if (pos_ == start) {
        ++pos_;  // step over the byte, or the reader would stop on it for ever
        return report_syntax_error(messages::invalid_token, start);
    }
    const source_position where = place(start);
    std::string name(source_.substr(start, pos_ - start));
    skip_blanks();
    if (!at_end() && current() == '(') {
        ++pos_;
        return read_call_arguments(std::move(name), where);
    }
    if (!at_end() && current() == '=') {
        ++pos_;
        skip_blanks();
        auto assignment = make_node<token_assign>(std::move(name), where);
        assignment->source_node = read_token();
        return assignment;
    }
    return make_node<token_varname>(std::move(name), where);
}

// arguments := { token | ";" | "," } ")"
node_ptr source_reader::read_call_arguments(std::string name, source_position where) {
    auto call = make_node<token_fncall>(std::move(name), where);
    for (;;) {
        node_ptr token = read_token();
        if (!token) {
            if (stack_guard::tripped()) return nullptr;
            if (at_end()) return unterminated_call(where);
            continue;
        }
        if (token->kind_code != KIND_MSG) {
            call->arguments.push_back(std::move(token));
            continue;
        }
        if (is_msg(*token, MSG_COMMA)) continue;
        if (is_msg(*token, MSG_CLOSE_PAREN)) return call;
        const source_position fault = static_cast<const token_msg&>(*token).where;
        diagnostics_.report(messages::unexpected_in_call, fault);
        return make_node<token_msg>(MSG_ERROR, fault);
    }
}

node_ptr source_reader::unterminated_call(source_position where) {
    diagnostics_.report(messages::unterminated_call, where);
    return make_node<token_msg>(MSG_ERROR, where);
}

owned<token_body> parse_script(std::string_view source, diagnostic_stream& diagnostics, std::uint32_t first_line) {
    source_reader reader(source, diagnostics, first_line);
    return reader.read_block();
}

}  // namespace velk::core
