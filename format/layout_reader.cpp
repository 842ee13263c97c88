// velk formatter: reads a script's text into layout pieces, by the same rules
// as the parser (parser/parser.cpp), which has already read it without a
// syntax error, so no rule for a faulty text is needed here.
#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "format/layout_tree.h"

namespace velk::format {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::uint32_t saturated(std::size_t n) {
    return static_cast<std::uint32_t>(std::min<std::size_t>(n, std::numeric_limits<std::uint32_t>::max()));
}

// A piece being read, with what its reading needs until it is complete.
struct open_piece {
    piece built;
    std::size_t previous_end = 0;  // a block's: where its last statement ended
    std::size_t width = 0;         // a call's: its width so far, unsaturated
};

// Load-bearing (formatting is bounded by memory alone, as reading is): the
// pieces being read are a stack in the heap, never native recursion, so a
// script of millions of nested blocks or calls is read as a flat one is.
class layout_reader {
public:
    explicit layout_reader(std::string_view source) : source_(source) {}

    // The script's statements into `script`; true when a "}" ended them.
    bool read_script(piece& script);
    std::size_t position() const { return pos_; }

private:
    // What the open piece on top reads next: false when it is complete.
    bool step_block(open_piece& top);
    bool step_call(open_piece& top);
    bool step_assignment(open_piece& top);
    // The piece that starts at the current place (not a signal, ";" or the
    // end): a leaf whole into `leaf` (true), or a piece with parts opened on
    // the stack (false).
    bool begin_piece(piece& leaf, bool blank_before);
    void begin_definition(bool blank_before);
    bool begin_identifier(piece& leaf, bool blank_before);
    void open(piece_kind kind, std::string_view text, bool blank_before);
    // Gives `part` to the open piece on top, or to the script when none is.
    void accept(piece&& part);
    void accept_into(open_piece* parent, piece&& part);
    void finish_top();

    bool at_end() const { return pos_ >= source_.size(); }
    static bool is_signal(char c) { return c == '}' || c == ',' || c == ']' || c == ')'; }
    void skip_blanks() {
        while (pos_ < source_.size() && is_blank(source_[pos_])) ++pos_;
    }

    std::string_view source_;
    std::size_t pos_ = 0;
    std::vector<open_piece> open_;
    piece* script_ = nullptr;
    bool script_closed_ = false;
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

bool layout_reader::read_script(piece& script) {
    script_ = &script;
    open(piece_kind::block, {}, false);
    while (!open_.empty()) {
        open_piece& top = open_.back();
        bool more = true;
        switch (top.built.kind) {
        case piece_kind::block: more = step_block(top); break;
        case piece_kind::call: more = step_call(top); break;
        case piece_kind::assignment: more = step_assignment(top); break;
        case piece_kind::definition: more = top.built.parts.empty(); break;
        case piece_kind::leaf: break;
        }
        if (!more) finish_top();
    }
    return script_closed_;
}

// The statements up to "}" or the end.
bool layout_reader::step_block(open_piece& top) {
    skip_blanks();
    while (pos_ < source_.size() && source_[pos_] == ';') {
        ++pos_;
        skip_blanks();
    }
    if (at_end()) return false;
    if (is_signal(source_[pos_])) {  // only "}" reads without an error here
        ++pos_;
        if (open_.size() == 1) script_closed_ = true;
        return false;
    }
    bool blank_before = false;
    if (!top.built.parts.empty()) {
        const auto gap = source_.substr(top.previous_end, pos_ - top.previous_end);
        blank_before = std::count(gap.begin(), gap.end(), '\n') >= 2;
    }
    piece leaf;
    if (begin_piece(leaf, blank_before)) accept(std::move(leaf));
    return true;
}

// The arguments up to ")", each after ",".
bool layout_reader::step_call(open_piece&) {
    skip_blanks();
    if (at_end()) return false;
    const char c = source_[pos_];
    if (c == ';' || c == ',') {
        ++pos_;
        return true;
    }
    if (is_signal(c)) {
        ++pos_;
        return false;
    }
    piece leaf;
    if (begin_piece(leaf, false)) accept(std::move(leaf));
    return true;
}

// The right-hand side: an absent one is written ";", a signal as itself.
bool layout_reader::step_assignment(open_piece& top) {
    if (!top.built.parts.empty()) return false;
    skip_blanks();
    piece leaf;
    if (at_end() || source_[pos_] == ';' || is_signal(source_[pos_])) {
        leaf.text = at_end() || source_[pos_] == ';' ? std::string_view(";") : source_.substr(pos_, 1);
        leaf.width = 1;
        if (!at_end()) ++pos_;
        accept(std::move(leaf));
        return true;
    }
    if (begin_piece(leaf, false)) accept(std::move(leaf));
    return true;
}

bool layout_reader::begin_piece(piece& leaf, bool blank_before) {
    leaf.blank_before = blank_before;
    const std::size_t start = pos_;
    const char c = source_[pos_];
    if (c == '"') {
        const std::size_t close = source_.find('"', start + 1);
        pos_ = close + 1;
        leaf.text = source_.substr(start, pos_ - start);
        leaf.tall = leaf.text.find('\n') != std::string_view::npos;
        leaf.width = saturated(leaf.text.size());
        return true;
    }
    if (c == '{') {
        ++pos_;
        open(piece_kind::block, {}, blank_before);
        return false;
    }
    if (c == '[') {
        begin_definition(blank_before);
        return false;
    }
    if (is_digit(c)) {
        while (pos_ < source_.size() && is_digit(source_[pos_])) ++pos_;
        leaf.text = source_.substr(start, pos_ - start);
        leaf.width = saturated(leaf.text.size());
        return true;
    }
    return begin_identifier(leaf, blank_before);
}

void layout_reader::begin_definition(bool blank_before) {
    const std::size_t first = ++pos_;
    while (pos_ < source_.size() && source_[pos_] != ']') ++pos_;
    open(piece_kind::definition, source_.substr(first, pos_ - first), blank_before);
    ++pos_;  // the "]"
    skip_blanks();
    ++pos_;  // the "{"
    open(piece_kind::block, {}, false);
}

bool layout_reader::begin_identifier(piece& leaf, bool blank_before) {
    const std::size_t start = pos_;
    while (pos_ < source_.size() && is_letter(source_[pos_])) ++pos_;
    const std::string_view name = source_.substr(start, pos_ - start);
    const std::size_t name_end = pos_;
    skip_blanks();
    if (pos_ < source_.size() && source_[pos_] == '(') {
        ++pos_;
        open(piece_kind::call, name, blank_before);
        open_.back().width = name.size() + 2;
        return false;
    }
    if (pos_ < source_.size() && source_[pos_] == '=') {
        ++pos_;
        open(piece_kind::assignment, name, blank_before);
        return false;
    }
    // A name alone ends where it does, not after the blanks looked past:
    // the blank line after it belongs to the gap before the next statement.
    pos_ = name_end;
    leaf.text = name;
    leaf.width = saturated(name.size());
    return true;
}

void layout_reader::open(piece_kind kind, std::string_view text, bool blank_before) {
    open_piece& opened = open_.emplace_back();
    opened.built.kind = kind;
    opened.built.text = text;
    opened.built.blank_before = blank_before;
    opened.previous_end = pos_;
}

void layout_reader::accept(piece&& part) { accept_into(open_.empty() ? nullptr : &open_.back(), std::move(part)); }

void layout_reader::accept_into(open_piece* parent, piece&& part) {
    if (!parent) {
        *script_ = std::move(part);
        return;
    }
    open_piece& top = *parent;
    piece& built = top.built;
    switch (built.kind) {
    case piece_kind::block: top.previous_end = pos_; break;
    case piece_kind::call:
        if (!built.parts.empty()) top.width += 2;
        top.width += part.width;
        built.tall = built.tall || part.tall;
        built.holds_block = built.holds_block || part.holds_block;
        break;
    case piece_kind::definition:
    case piece_kind::assignment:
    case piece_kind::leaf: break;
    }
    built.parts.push_back(std::move(part));
}

// Computed bottom-up: the open piece on top is complete.
void layout_reader::finish_top() {
    open_piece& top = open_.back();
    piece& built = top.built;
    switch (built.kind) {
    case piece_kind::block: finish_block(built); break;
    case piece_kind::call: built.width = saturated(top.width); break;
    case piece_kind::assignment: {
        const piece& value = built.parts[0];
        built.tall = value.tall;
        built.holds_block = value.holds_block;
        built.width = saturated(built.text.size() + 3 + std::size_t{value.width});
        break;
    }
    case piece_kind::definition: {
        const piece& block = built.parts[0];
        built.holds_block = true;
        built.tall = block.tall;
        std::size_t names = 0;
        for (const std::string& name : parameter_names(built.text)) names += name.size() + 2;
        built.width = saturated(names + 2 + block.width);
        break;
    }
    case piece_kind::leaf: break;
    }
    accept_into(open_.size() > 1 ? &open_[open_.size() - 2] : nullptr, std::move(built));
    open_.pop_back();
}

}  // namespace

namespace {
// How many destructors of pieces run, one inside the other, on this thread.
thread_local unsigned nested_destructors = 0;
constexpr unsigned deepest_nested_destructors = 64;
}  // namespace

void piece::take_apart() noexcept {
    // The few levels of most scripts are taken apart by the destructors, as
    // deep as this bound and no deeper: a list costs an allocation a piece.
    if (nested_destructors < deepest_nested_destructors) {
        ++nested_destructors;
        parts.clear();
        --nested_destructors;
        return;
    }
    // Only the parts that have parts of their own wait on the list, so a
    // piece is taken apart without a list as long as itself. Should the list
    // itself not fit in memory, what is left is taken apart by the
    // destructors, as deep as it goes.
    try {
        std::vector<piece> waiting;
        for (piece& part : parts)
            if (!part.parts.empty()) waiting.push_back(std::move(part));
        while (!waiting.empty()) {
            piece last = std::move(waiting.back());
            waiting.pop_back();
            for (piece& part : last.parts)
                if (!part.parts.empty()) waiting.push_back(std::move(part));
        }
    } catch (const std::bad_alloc&) {}
}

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

void read_layout_tree(std::string_view source, piece& script, std::size_t& end) {
    layout_reader reader(source);
    end = reader.read_script(script) ? reader.position() : std::string_view::npos;
}

}  // namespace velk::format
