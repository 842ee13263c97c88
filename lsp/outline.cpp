// velk language server: reading a document's outline. One pass over the
// text with an explicit stack of open blocks and calls, so deep nesting
// costs no native stack. Load-bearing: on a text the parser reads without
// an error, it finds the names the parser's tree holds, at the same places
// (tests/unit/lsp_outline_test.cpp compares them over the golden corpus);
// each rule below is the parser's (parser/parser.cpp).
#include "lsp/outline.h"

#include <algorithm>
#include <set>

namespace velk::lsp {
namespace {

// Finds the names in a script and the blocks they belong to, then answers which bindings an offset
// can see. The reader walks the text once: tokens move the position forward, opening braces and
// calls push onto a stack, and closing signs pop it. Uses are appended in order of offset, which
// the binary search in use_at needs, and they refer to blocks and parameters by index. Broken text
// still yields an outline, with unclosed blocks reaching to the end of the text.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Keeps a stack entry for each open block or call; block 0, pushed by the constructor, is the
// whole script.
class outline_reader {
public:
    explicit outline_reader(std::string_view text) : text_(text) {
        result_.blocks.push_back({0, text.size(), 0, 0});
        open_.push_back({false, 0});
    }

    outline read() {
        // In "a = 1 } b = 2" the brace at offset 6 closes block 0 with end 6 and empties the
        // stack, so b is not recorded.
        while (!open_.empty()) {
            skip_blanks();
            if (at_end()) break;
            read_token();
        }
        return std::move(result_);
    }

private:
    struct open_construct {
        bool is_call;
        std::size_t block;  // the block it is, or the call is written in
    };

    bool at_end() const { return pos_ >= text_.size(); }
    void skip_blanks() {
        while (!at_end() && is_blank(text_[pos_])) ++pos_;
    }
    bool in_call() const { return !open_.empty() && open_.back().is_call; }
    std::size_t current_block() const { return open_.empty() ? 0 : open_.back().block; }
    // A construct that failed to read ends the argument list it is in, as
    // the parser's error value does.
    void fail() {
        if (in_call()) open_.pop_back();
    }
    // The end stays at the text's end until the closing brace is met. The parent is the innermost
    // open block, even when the brace stands among a call's arguments.
    std::size_t open_block(std::size_t brace) {
        const std::size_t parent = current_block();
        result_.blocks.push_back({brace, text_.size(), parent, result_.blocks[parent].depth + 1});
        open_.push_back({false, result_.blocks.size() - 1});
        return result_.blocks.size() - 1;
    }

    void read_token() {
        const char c = text_[pos_];
        // Right after "=", the next token is the assignment's value, a
        // signal included: "x = }" does not close the block.
        const bool value_of_assignment = after_equals_;
        after_equals_ = false;
        if (value_of_assignment && (c == '}' || c == ',' || c == ']' || c == ')')) {
            ++pos_;
            return;
        }
        switch (c) {
        case '"': {
            // Strings have no escapes here: the next quote closes, and without one the rest of the
            // text is the string.
            const std::size_t close = text_.find('"', pos_ + 1);
            pos_ = close == std::string_view::npos ? text_.size() : close + 1;
            return;
        }
        case ';':
        case ',': ++pos_; return;
        case '{': open_block(pos_++); return;
        case '[': read_definition(value_of_assignment); return;
        case '}':
            ++pos_;
            // Inside a call the brace ends just that call, and the block around it stays open.
            if (in_call()) {
                open_.pop_back();
                return;
            }
            result_.blocks[current_block()].end = pos_ - 1;
            open_.pop_back();  // the script's own block: the rest is not read
            return;
        case ']':
            ++pos_;
            fail();
            return;
        case ')':
            ++pos_;
            if (in_call()) open_.pop_back();
            return;
        default: break;
        }
        if (is_digit(c)) {
            while (!at_end() && is_digit(text_[pos_])) ++pos_;
            return;
        }
        if (!is_letter(c)) {
            ++pos_;
            fail();
            return;
        }
        read_identifier();
    }

    // Letters alone make a name: "ab1" is the reference ab, then a number. The next sign past any
    // blanks decides the kind, so "puts (1)" is a call whose name has length 4.
    void read_identifier() {
        const std::size_t start = pos_;
        while (!at_end() && is_letter(text_[pos_])) ++pos_;
        const std::string_view name = text_.substr(start, pos_ - start);
        skip_blanks();
        auto& uses = result_.uses;
        if (!at_end() && text_[pos_] == '(') {
            ++pos_;
            const std::size_t length = name.size();
            uses.push_back({name, start, length, outline::use_kind::call, current_block(), false, {}});
            open_.push_back({true, current_block()});
            return;
        }
        if (!at_end() && text_[pos_] == '=') {
            ++pos_;
            const std::size_t length = name.size();
            uses.push_back({name, start, length, outline::use_kind::assignment, current_block(), false, {}});
            after_equals_ = true;
            return;
        }
        const std::size_t length = name.size();
        uses.push_back({name, start, length, outline::use_kind::reference, current_block(), false, {}});
    }

    // `assigned`: the definition is the value of the assignment read last.
    void read_definition(bool assigned) {
        // An index, not a pointer, as the uses added below can move the list. It has a meaning
        // just when the definition is assigned: the assignment is then the newest use.
        const std::size_t assignment = result_.uses.size() - 1;
        ++pos_;
        struct parameter {
            std::string name;
            std::size_t first = 0, last = 0;
        };
        std::vector<parameter> parameters;
        parameter current;
        auto finish = [&](bool even_empty) {
            if (even_empty || !current.name.empty()) parameters.push_back(current);
            current = {};
        };
        for (; !at_end() && text_[pos_] != ']'; ++pos_) {
            const char c = text_[pos_];
            if (c == ',') {
                finish(true);
            } else if (!is_blank(c)) {
                if (current.name.empty()) current.first = pos_;
                current.last = pos_;
                current.name += c;
            }
        }
        finish(false);
        if (!at_end()) ++pos_;
        skip_blanks();
        // Parameters are recorded after this test, so a list without a block leaves no uses and
        // does not mark its assignment as a function.
        if (at_end() || text_[pos_] != '{') {
            fail();
            return;
        }
        const std::size_t block = open_block(pos_++);
        for (parameter& p : parameters) {
            if (p.name.empty()) continue;
            std::string_view name = text_.substr(p.first, p.last + 1 - p.first);
            // For "[a b]" the text from first to last has 3 bytes and the name 2, so the joined
            // "ab" is stored in the outline and the view refers to that copy.
            if (name.size() != p.name.size()) name = result_.spelled_apart.emplace_back(std::move(p.name));
            result_.uses.push_back(
                {name, p.first, p.last + 1 - p.first, outline::use_kind::parameter, block, false, {}});
            if (assigned) result_.uses[assignment].parameters.push_back(result_.uses.size() - 1);
        }
        if (assigned) result_.uses[assignment].defines_function = true;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    outline result_;
    std::vector<open_construct> open_;
    bool after_equals_ = false;
};

bool is_binding(const outline::name_use& use) {
    return use.kind == outline::use_kind::assignment || use.kind == outline::use_kind::parameter;
}

}  // namespace

// Finds the last use starting at or before the offset. The end counts as well: a name at 4 of
// length 3 matches 4 to 7, so a cursor just behind it still finds it.
const outline::name_use* outline::use_at(std::size_t offset) const {
    auto after = std::upper_bound(uses.begin(), uses.end(), offset,
                                  [](std::size_t at, const name_use& use) { return at < use.offset; });
    if (after == uses.begin()) return nullptr;
    --after;
    return offset <= after->offset + after->length ? &*after : nullptr;
}

// Candidates come deepest block first; the stable sort keeps bindings of equal depth in text
// order. The pointers refer into uses, so they must not outlive this outline.
std::vector<const outline::name_use*> outline::bindings_of(std::string_view name, std::size_t offset) const {
    std::vector<const name_use*> found;
    for (const name_use& use : uses)
        if (is_binding(use) && use.name == name && encloses(use.block, offset)) found.push_back(&use);
    std::stable_sort(found.begin(), found.end(), [this](const name_use* a, const name_use* b) {
        return blocks[a->block].depth > blocks[b->block].depth;
    });
    return found;
}

std::vector<const outline::name_use*> outline::visible_at(std::size_t offset) const {
    std::vector<const name_use*> found;
    for (const name_use& use : uses)
        if (is_binding(use) && encloses(use.block, offset)) found.push_back(&use);
    std::stable_sort(found.begin(), found.end(), [this](const name_use* a, const name_use* b) {
        return blocks[a->block].depth > blocks[b->block].depth;
    });
    std::set<std::string_view> seen;
    // The insert fails for a name already seen. As the deepest come first, the inner binding stays
    // and those it hides go.
    std::erase_if(found, [&](const name_use* use) { return !seen.insert(use->name).second; });
    return found;
}

outline read_outline(std::string_view text) { return outline_reader(text).read(); }

}  // namespace velk::lsp
