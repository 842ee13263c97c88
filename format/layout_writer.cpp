// velk formatter: chooses and writes the layout of each piece. A piece goes
// on one line when it can and fits; a call that cannot, or that is too long
// and takes a block, breaks where its blocks and strings break and keeps its
// arguments around them; any other call too long puts each argument on a
// line of its own. Every choice reads
// widths computed once, so the whole is written in one pass.
#include "format/layout_writer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace velk::format {
namespace {

bool is_block_like(const piece& p) { return p.kind == piece_kind::block || p.kind == piece_kind::definition; }

// Whether a block or a function definition is among the call's arguments.
bool takes_a_block(const piece& call) {
    for (const piece& argument : call.parts)
        if (is_block_like(argument)) return true;
    return false;
}

std::size_t deeper(std::size_t indent) { return std::min(indent + indent_width, deepest_indent); }

// What is left to write, in order from the top of the stack down.
struct writing_step {
    enum class op : std::uint8_t {
        write,            // piece, with `indent` and `reserve`
        statements,       // the block's statements from `index` on
        after_statement,  // the line feed after one, then `index` on
        close_block,      // a new line at `indent`, "}"
        close_call,       // a new line at `indent`, ")"
        new_line,         // a new line at `indent`
        text,             // literals[`index`]
    };
    op what = op::text;
    std::uint16_t indent = 0;
    std::uint32_t reserve = 0;  // saturated: past the line's width either way
    const piece* p = nullptr;
    std::size_t index = 0;
};

// The texts a step writes, by their `index`: kept out of the step, which
// stays small, as there is one on the stack for each level still open.
enum literal : std::uint8_t { comma, comma_and_blank, closing_parenthesis };
constexpr std::string_view literals[] = {",", ", ", ")"};

std::uint32_t saturated(std::size_t n) {
    return static_cast<std::uint32_t>(std::min<std::size_t>(n, std::numeric_limits<std::uint32_t>::max()));
}

// Load-bearing (formatting is bounded by memory alone, as reading is): what
// is left to write is a stack in the heap, never native recursion, however
// deep the pieces nest. Only `flat` recurses, and only through a piece that
// fits on a line, so never deeper than a line is wide.
class layout_writer {
public:
    explicit layout_writer(std::string& out) : out_(out) {}

    void run(const piece& script);

private:
    std::size_t column() const { return out_.size() - line_start_; }
    void append(std::string_view text) {
        out_ += text;
        const void* feed = text.empty() ? nullptr : memrchr(text.data(), '\n', text.size());
        if (feed) line_start_ = out_.size() - text.size() + (static_cast<const char*>(feed) - text.data()) + 1;
    }
    void new_line(std::size_t indent) {
        out_ += '\n';
        line_start_ = out_.size();
        out_.append(indent, ' ');
    }
    void push(writing_step::op what, const piece* p, std::size_t indent, std::size_t reserve = 0,
              std::size_t index = 0) {
        writing_step& step = pending_.emplace_back();
        step.what = what;
        step.p = p;
        step.indent = static_cast<std::uint16_t>(indent);
        step.reserve = saturated(reserve);
        step.index = index;
    }
    void push_text(literal text) {
        writing_step& step = pending_.emplace_back();
        step.index = text;
    }
    void flat(const piece& p);
    void parameters(std::string_view raw);
    void statement(const piece& block, std::size_t index, std::size_t indent);
    void write(const piece& p, std::size_t indent, std::size_t reserve);
    void broken_block(const piece& block, std::size_t indent);
    void broken_call(const piece& call, std::size_t indent);
    void call_around_blocks(const piece& call, std::size_t indent, std::size_t reserve);

    std::string& out_;
    std::size_t line_start_ = 0;
    std::vector<writing_step> pending_;
};

void layout_writer::run(const piece& script) {
    push(writing_step::op::statements, &script, 0);
    while (!pending_.empty()) {
        const writing_step step = pending_.back();
        pending_.pop_back();
        switch (step.what) {
        case writing_step::op::write: write(*step.p, step.indent, step.reserve); break;
        case writing_step::op::after_statement:
            out_ += '\n';
            line_start_ = out_.size();
            [[fallthrough]];
        case writing_step::op::statements:
            if (step.index < step.p->parts.size()) statement(*step.p, step.index, step.indent);
            break;
        case writing_step::op::close_block:
            out_.append(step.indent, ' ');
            out_ += '}';
            break;
        case writing_step::op::close_call:
            new_line(step.indent);
            append(")");
            break;
        case writing_step::op::new_line: new_line(step.indent); break;
        case writing_step::op::text: append(literals[step.index]); break;
        }
    }
}

// The names as the parser reads them, each after ", ": an empty name is
// the comma alone, and a comma ends the list when its last name is empty.
void layout_writer::parameters(std::string_view raw) {
    const std::vector<std::string> names = parameter_names(raw);
    append("[");
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) append(",");
        if (!names[i].empty()) {
            if (i > 0) append(" ");
            append(names[i]);
        }
    }
    if (!names.empty() && names.back().empty()) append(",");
    append("]");
}

void layout_writer::flat(const piece& p) {
    switch (p.kind) {
    case piece_kind::leaf: append(p.text); return;
    case piece_kind::block:
        if (p.parts.empty()) {
            append("{}");
            return;
        }
        append("{ ");
        flat(p.parts[0]);
        append(" }");
        return;
    case piece_kind::definition:
        parameters(p.text);
        flat(p.parts[0]);
        return;
    case piece_kind::call:
        append(p.text);
        append("(");
        for (std::size_t i = 0; i < p.parts.size(); ++i) {
            if (i > 0) append(", ");
            flat(p.parts[i]);
        }
        append(")");
        return;
    case piece_kind::assignment:
        append(p.text);
        append(" = ");
        flat(p.parts[0]);
        return;
    }
}

// The block's statement `index` on a line of its own, then the ones after it.
void layout_writer::statement(const piece& block, std::size_t index, std::size_t indent) {
    const piece& statement = block.parts[index];
    if (statement.blank_before) out_ += '\n';
    out_.append(indent, ' ');
    line_start_ = out_.size() - indent;
    push(writing_step::op::after_statement, &block, indent, 0, index + 1);
    // Written at once rather than stacked, as it would be taken next: write
    // never calls back here, so this recurses one level only.
    write(statement, indent, 0);
}

void layout_writer::broken_block(const piece& block, std::size_t indent) {
    append("{\n");
    line_start_ = out_.size();
    push(writing_step::op::close_block, nullptr, indent);
    push(writing_step::op::statements, &block, deeper(indent));
}

// Each argument on a line of its own, with a comma after it.
void layout_writer::broken_call(const piece& call, std::size_t indent) {
    append(call.text);
    append("(");
    push(writing_step::op::close_call, nullptr, indent);
    for (std::size_t i = call.parts.size(); i-- > 0;) {
        push_text(comma);
        push(writing_step::op::write, &call.parts[i], deeper(indent), 1);
        push(writing_step::op::new_line, nullptr, deeper(indent));
    }
}

// `reserve`: the bytes that must follow on the line (a comma, the rest of a
// call's arguments up to where it can break).
void layout_writer::write(const piece& p, std::size_t indent, std::size_t reserve) {
    if (!p.tall && column() + p.width + reserve <= line_width) {
        flat(p);
        return;
    }
    switch (p.kind) {
    case piece_kind::leaf: append(p.text); return;
    case piece_kind::block:
        if (p.parts.empty()) {
            append("{}");
        } else {
            broken_block(p, indent);
        }
        return;
    case piece_kind::definition:
        parameters(p.text);
        push(writing_step::op::write, &p.parts[0], indent, reserve);
        return;
    case piece_kind::assignment:
        append(p.text);
        append(" = ");
        push(writing_step::op::write, &p.parts[0], indent, reserve);
        return;
    case piece_kind::call: break;
    }
    if (!p.tall && !takes_a_block(p)) {
        broken_call(p, indent);
        return;
    }
    call_around_blocks(p, indent, reserve);
}

// Around the blocks and strings that break (or, in a call too long that
// takes a block, the blocks that do not fit): the arguments stay on the
// call's lines. Each argument counts what must follow it on its line: the
// arguments after it, up to one that can break, and ")". A block expects
// the small blocks after it to stay on its line: it breaks first, as in
// "if(c, {" ... "}, { 1 })". The counts are made from the last argument
// back, as the steps are stacked.
void layout_writer::call_around_blocks(const piece& call, std::size_t indent, std::size_t reserve) {
    append(call.text);
    append("(");
    push_text(closing_parenthesis);
    std::size_t after_plain = reserve + 1;
    std::size_t after_block = reserve + 1;
    for (std::size_t i = call.parts.size(); i-- > 0;) {
        const piece& argument = call.parts[i];
        const bool block_like = is_block_like(argument);
        push(writing_step::op::write, &argument, indent, block_like ? after_block : after_plain);
        if (i == 0) break;
        push_text(comma_and_blank);
        const std::size_t width = 2 + std::size_t{argument.width};
        const std::size_t plain = argument.tall || block_like ? 3 : width + after_plain;
        after_block = argument.tall ? 3 : width + (block_like ? after_block : after_plain);
        after_plain = plain;
    }
}

}  // namespace

void write_script(const piece& script, std::string& out) {
    layout_writer writer(out);
    writer.run(script);
}

}  // namespace velk::format
