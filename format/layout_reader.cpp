// velk formatter: reads a script's text into layout pieces, by the same rules
// as the parser (parser/parser.cpp), which has already read it without a
// syntax error, so no rule for a faulty text is needed here.
#include <algorithm>
#include <cstring>
#include <limits>

#include "format/layout_tree.h"
#include "runtime/stack_guard.h"

namespace velk::format {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::uint32_t saturated(std::size_t n) {
    return static_cast<std::uint32_t>(std::min<std::size_t>(n, std::numeric_limits<std::uint32_t>::max()));
}

// What read_token gives: a piece, nothing (";", or the end), or a signal.
enum class token_result { piece, nothing, signal };

class layout_reader {
public:
    explicit layout_reader(std::string_view source) : source_(source) {}

    // The statements up to "}" or the end; true when a "}" ended them.
    bool read_block(piece& block);
    std::size_t position() const { return pos_; }

private:
    token_result read_token(piece& into, char& signal);
    void read_definition(piece& into);
    void read_identifier(piece& into);
    void skip_blanks() {
        while (pos_ < source_.size() && is_blank(source_[pos_])) ++pos_;
    }

    std::string_view source_;
    std::size_t pos_ = 0;
};

void finish_block(piece& block) {
    block.kind = piece_kind::block;
    block.holds_block = true;
    // Load-bearing (the layout's rule for blocks): a block is written on one
    // line only when it holds at most one statement, which holds no block.
    const std::size_t count = block.parts.size();
    block.tall = count > 1 || (count == 1 && (block.parts[0].tall || block.parts[0].holds_block));
    block.width = count == 0 ? 2 : saturated(std::size_t{block.parts[0].width} + 4);
}

bool layout_reader::read_block(piece& block) {
    std::size_t previous_end = pos_;
    bool closed = false;
    do {
        piece token;
        char signal = 0;
        const std::size_t before = pos_;
        skip_blanks();
        while (pos_ < source_.size() && source_[pos_] == ';') {
            ++pos_;
            skip_blanks();
        }
        const std::size_t start = pos_;
        pos_ = before;
        const token_result got = read_token(token, signal);
        if (got == token_result::signal) {  // only "}" reads without an error here
            closed = true;
            break;
        }
        if (got == token_result::nothing) continue;
        if (!block.parts.empty()) {
            const auto gap = source_.substr(previous_end, start - previous_end);
            token.blank_before = std::count(gap.begin(), gap.end(), '\n') >= 2;
        }
        previous_end = pos_;
        block.parts.push_back(std::move(token));
    } while (pos_ < source_.size() && !stack_guard::tripped());
    finish_block(block);
    return closed;
}

token_result layout_reader::read_token(piece& into, char& signal) {
    if (stack_guard::trip_if_exhausted()) {
        pos_ = source_.size();
        return token_result::nothing;
    }
    skip_blanks();
    if (pos_ >= source_.size()) return token_result::nothing;
    const std::size_t start = pos_;
    const char c = source_[pos_];
    switch (c) {
    case '"': {
        const std::size_t close = source_.find('"', start + 1);
        pos_ = close + 1;
        into.text = source_.substr(start, pos_ - start);
        into.tall = into.text.find('\n') != std::string_view::npos;
        into.width = saturated(into.text.size());
        return token_result::piece;
    }
    case ';': ++pos_; return token_result::nothing;
    case '{':
        ++pos_;
        read_block(into);
        return token_result::piece;
    case '[': read_definition(into); return token_result::piece;
    case '}':
    case ',':
    case ']':
    case ')':
        ++pos_;
        signal = c;
        into.text = source_.substr(start, 1);
        into.width = 1;
        return token_result::signal;
    default: break;
    }
    if (is_digit(c)) {
        while (pos_ < source_.size() && is_digit(source_[pos_])) ++pos_;
        into.text = source_.substr(start, pos_ - start);
        into.width = saturated(into.text.size());
        return token_result::piece;
    }
    read_identifier(into);
    return token_result::piece;
}

void layout_reader::read_definition(piece& into) {
    const std::size_t open = pos_++;
    while (pos_ < source_.size() && source_[pos_] != ']') ++pos_;
    into.kind = piece_kind::definition;
    into.text = source_.substr(open + 1, pos_ - open - 1);
    ++pos_;  // the "]"
    skip_blanks();
    ++pos_;  // the "{"
    into.parts.emplace_back();
    piece& block = into.parts.back();
    read_block(block);
    into.holds_block = true;
    into.tall = block.tall;
    std::size_t names = 0;
    for (const std::string& name : parameter_names(into.text)) names += name.size() + 2;
    into.width = saturated(names + 2 + block.width);
}

void layout_reader::read_identifier(piece& into) {
    const std::size_t start = pos_;
    while (pos_ < source_.size() && is_letter(source_[pos_])) ++pos_;
    into.text = source_.substr(start, pos_ - start);
    into.width = saturated(into.text.size());
    skip_blanks();
    if (pos_ < source_.size() && source_[pos_] == '(') {
        ++pos_;
        into.kind = piece_kind::call;
        std::size_t width = into.text.size() + 2;
        for (;;) {
            piece argument;
            char signal = 0;
            const token_result got = read_token(argument, signal);
            if (got == token_result::nothing) {
                if (pos_ >= source_.size()) break;  // only when the stack guard tripped
                continue;
            }
            if (got == token_result::signal) {
                if (signal == ',') continue;
                break;  // ")"
            }
            if (!into.parts.empty()) width += 2;
            width += argument.width;
            into.tall = into.tall || argument.tall;
            into.holds_block = into.holds_block || argument.holds_block;
            into.parts.push_back(std::move(argument));
        }
        into.width = saturated(width);
        return;
    }
    if (pos_ < source_.size() && source_[pos_] == '=') {
        ++pos_;
        skip_blanks();
        into.kind = piece_kind::assignment;
        into.parts.emplace_back();
        piece& value = into.parts.back();
        char signal = 0;
        // An absent right-hand side is written ";"; a signal as itself.
        if (read_token(value, signal) == token_result::nothing) {
            value = piece{};
            value.text = ";";
            value.width = 1;
        }
        into.tall = value.tall;
        into.holds_block = value.holds_block;
        into.width = saturated(into.text.size() + 3 + std::size_t{value.width});
    }
}

}  // namespace

std::vector<std::string> parameter_names(std::string_view raw) {
    std::vector<std::string> names;
    std::string name;
    for (const char c : raw) {
        if (c == ',') {
            names.push_back(std::move(name));
            name.clear();
        } else if (!is_blank(c)) {
            name += c;
        }
    }
    if (!name.empty()) names.push_back(std::move(name));
    return names;
}

bool read_layout_tree(std::string_view source, piece& script, std::size_t& end) {
    layout_reader reader(source);
    end = reader.read_block(script) ? reader.position() : std::string_view::npos;
    return !stack_guard::tripped();
}

}  // namespace velk::format
