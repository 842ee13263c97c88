// velk parser: the token reader and the block parser. Each function carries
// the rule it reads. The grammar, informally:
//   block      := { token } ( "}" | end of text )
//   token      := string | integer | ";" | "{" block | definition
//               | "}" | "," | "]" | ")" | identifier-expression
//   definition := "[" { name-byte | "," | blank } "]" blanks "{" block
//   identifier-expression := letters blanks ( "(" arguments | "=" blanks token | )
//   arguments  := { token | ";" | "," } ")"
// The rules that nest (a block, a call's arguments, an assignment's
// right-hand side, a definition's block) do not call each other: reading a
// token that opens one pushes it on a stack of open constructs, and each
// token read is handed to the innermost, which may close and be handed on in
// turn. What each construct does with a token is what the rule says.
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

owned<token_body> source_reader::read_block() {
    construct_stack open;
    open_block(open, {});
    for (;;) {
        // Load-bearing (a long parse stops on an interrupt, the time limit
        // and the memory limit): one check for each token read. Once the
        // guard has tripped, what was read is dropped and nothing more is
        // reported.
        if (stack_guard::trip_if_exhausted()) return make_node<token_body>();
        bool opened = false;
        node_ptr token = read_token(open, opened);
        if (opened) continue;
        while (take(open.back(), token)) {
            if (open.size() == 1) return owned<token_body>::adopt(static_cast<token_body*>(token.release()));
            open.pop_back();
        }
    }
}

// Hands `token` (a node, a signal, or nothing) to the construct `innermost`.
// When that closes it, `token` becomes the construct's result (a node, an
// error value, or nothing) for the construct below.
bool source_reader::take(node_ptr& innermost, node_ptr& token) {
    switch (innermost->kind_code) {
    case KIND_BODY: {
        if (!take_statement(static_cast<token_body&>(*innermost), token)) return false;
        token = std::move(innermost);
        return true;
    }
    case KIND_FNCALL: {
        auto& call = static_cast<token_fncall&>(*innermost);
        if (!take_argument(call, token)) return false;
        if (!token) token = std::move(innermost);
        return true;
    }
    case KIND_ASSIGN:
        // "=" blanks token: whatever the token is, unchecked.
        static_cast<token_assign&>(*innermost).source_node = std::move(token);
        token = std::move(innermost);
        return true;
    default:  // KIND_FNDEF: its block has closed
        static_cast<token_fndef&>(*innermost).block =
            owned<token_body>::adopt(static_cast<token_body*>(token.release()));
        token = std::move(innermost);
        return true;
    }
}

void source_reader::open_block(construct_stack& open, source_position brace) {
    open.push_back(make_node<token_body>());
    if (report_unclosed_) braces_.push_back(brace);
}

// block := { token } ( "}" | end of text ). True when the block is closed.
bool source_reader::take_statement(token_body& block, node_ptr& token) {
    if (token) {
        if (token->kind_code != KIND_MSG) {
            block.statements.push_back(std::move(token));
        } else {
            if (is_msg(*token, MSG_CLOSE_BRACE)) {
                if (report_unclosed_) braces_.pop_back();
                return true;
            }
            diagnostics_.report(messages::unexpected_in_block, static_cast<const token_msg&>(*token).where);
            token.reset();
        }
    }
    if (!at_end()) return false;
    if (report_unclosed_) {
        const source_position opened = braces_.back();
        braces_.pop_back();
        if (opened.line != 0) diagnostics_.report(messages::unterminated_block, opened);
    }
    return true;
}

// arguments := { token | ";" | "," } ")". True when the call is closed:
// `token` is then empty for the call itself, or the error value that takes
// its place.
bool source_reader::take_argument(token_fncall& call, node_ptr& token) {
    if (!token) {
        if (!at_end()) return false;
        token = unterminated_call(call.where);
        return true;
    }
    if (token->kind_code != KIND_MSG) {
        call.arguments.push_back(std::move(token));
        return false;
    }
    if (is_msg(*token, MSG_COMMA)) {
        token.reset();
        return false;
    }
    if (is_msg(*token, MSG_CLOSE_PAREN)) {
        token.reset();
        return true;
    }
    const source_position fault = static_cast<const token_msg&>(*token).where;
    diagnostics_.report(messages::unexpected_in_call, fault);
    token = make_node<token_msg>(MSG_ERROR, fault);
    return true;
}

// token := string | integer | ";" | "{" block | definition | signal | identifier-expression
node_ptr source_reader::read_token(construct_stack& open, bool& opened) {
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
    case '{':
        ++pos_;
        open_block(open, place(start));
        opened = true;
        return nullptr;
    case '[': return read_definition(open, opened);
    case '}': return signal(MSG_CLOSE_BRACE);
    case ',': return signal(MSG_COMMA);
    case ']': return signal(MSG_CLOSE_BRACKET);
    case ')': return signal(MSG_CLOSE_PAREN);
    default:
        if (is_digit(current())) return read_integer();
        return read_identifier(open, opened);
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
node_ptr source_reader::read_definition(construct_stack& open, bool& opened) {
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
    open.push_back(std::move(definition));
    open_block(open, brace);
    opened = true;
    return nullptr;
}

// identifier-expression := letters blanks ( "(" arguments | "=" blanks token | )
node_ptr source_reader::read_identifier(construct_stack& open, bool& opened) {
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
        open.push_back(make_node<token_fncall>(std::move(name), where));
        opened = true;
        return nullptr;
    }
    if (!at_end() && current() == '=') {
        ++pos_;
        skip_blanks();
        open.push_back(make_node<token_assign>(std::move(name), where));
        opened = true;
        return nullptr;
    }
    return make_node<token_varname>(std::move(name), where);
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
