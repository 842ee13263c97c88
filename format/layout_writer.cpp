// velk formatter: chooses and writes the layout of each piece. A piece goes
// on one line when it can and fits; a call that cannot, or that is too long
// and takes a block, breaks where its blocks and strings break and keeps its
// arguments around them; any other call too long puts each argument on a
// line of its own. Every choice reads
// widths computed once, so the whole is written in one pass.
#include "format/layout_writer.h"

#include <algorithm>
#include <cstring>

#include "runtime/stack_guard.h"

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

class layout_writer {
public:
    explicit layout_writer(std::string& out) : out_(out) {}

    void statements(const piece& block, std::size_t indent);
    void write(const piece& p, std::size_t indent, std::size_t reserve = 0);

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
    void flat(const piece& p);
    void parameters(std::string_view raw);
    void broken_block(const piece& block, std::size_t indent);
    void broken_call(const piece& call, std::size_t indent);

    std::string& out_;
    std::size_t line_start_ = 0;
};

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
    if (stack_guard::trip_if_exhausted()) return;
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

void layout_writer::statements(const piece& block, std::size_t indent) {
    for (const piece& statement : block.parts) {
        if (statement.blank_before) out_ += '\n';
        out_.append(indent, ' ');
        line_start_ = out_.size() - indent;
        write(statement, indent);
        out_ += '\n';
        line_start_ = out_.size();
    }
}

void layout_writer::broken_block(const piece& block, std::size_t indent) {
    append("{\n");
    line_start_ = out_.size();
    statements(block, deeper(indent));
    out_.append(indent, ' ');
    out_ += '}';
}

// Each argument on a line of its own, with a comma after it.
void layout_writer::broken_call(const piece& call, std::size_t indent) {
    append(call.text);
    append("(");
    for (const piece& argument : call.parts) {
        new_line(deeper(indent));
        write(argument, deeper(indent), 1);
        append(",");
    }
    new_line(indent);
    append(")");
}

// `reserve`: the bytes that must follow on the line (a comma, the rest of a
// call's arguments up to where it can break).
void layout_writer::write(const piece& p, std::size_t indent, std::size_t reserve) {
    if (stack_guard::trip_if_exhausted()) return;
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
        write(p.parts[0], indent, reserve);
        return;
    case piece_kind::assignment:
        append(p.text);
        append(" = ");
        write(p.parts[0], indent, reserve);
        return;
    case piece_kind::call: break;
    }
    if (!p.tall && !takes_a_block(p)) {
        broken_call(p, indent);
        return;
    }
    // Around the blocks and strings that break (or, in a call too long that
    // takes a block, the blocks that do not fit): the arguments stay on the
    // call's lines. Each argument counts what must follow it on its line:
    // the arguments after it, up to one that can break, and ")". A block
    // expects the small blocks after it to stay on its line: it breaks
    // first, as in "if(c, {" ... "}, { 1 })".
    const std::vector<piece>& arguments = p.parts;
    std::vector<std::size_t> after_plain(arguments.size(), reserve + 1);
    std::vector<std::size_t> after_block(arguments.size(), reserve + 1);
    for (std::size_t i = arguments.size(); i-- > 1;) {
        const piece& next = arguments[i];
        const std::size_t width = 2 + std::size_t{next.width};
        after_plain[i - 1] = next.tall || is_block_like(next) ? 3 : width + after_plain[i];
        after_block[i - 1] = next.tall ? 3 : width + (is_block_like(next) ? after_block[i] : after_plain[i]);
    }
    append(p.text);
    append("(");
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0) append(", ");
        write(arguments[i], indent, is_block_like(arguments[i]) ? after_block[i] : after_plain[i]);
    }
    append(")");
}

}  // namespace

bool write_script(const piece& script, std::string& out) {
    layout_writer writer(out);
    writer.statements(script, 0);
    return !stack_guard::tripped();
}

}  // namespace velk::format
