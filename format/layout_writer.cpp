// velk formatter: chooses and writes the layout of each piece. A piece goes
// on one line when it can and fits; a call that cannot breaks where its
// blocks and strings break and keeps its arguments around them; one that is
// only too long puts each argument on a line of its own. Every choice reads
// widths computed once, so the whole is written in one pass.
#include "format/layout_writer.h"

#include <algorithm>
#include <cstring>

#include "runtime/stack_guard.h"

namespace velk::format {
namespace {

std::size_t deeper(std::size_t indent) { return std::min(indent + indent_width, deepest_indent); }

class layout_writer {
public:
    explicit layout_writer(std::string& out) : out_(out) {}

    void statements(const piece& block, std::size_t indent);
    void write(const piece& p, std::size_t indent);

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
        write(argument, deeper(indent));
        append(",");
    }
    new_line(indent);
    append(")");
}

void layout_writer::write(const piece& p, std::size_t indent) {
    if (stack_guard::trip_if_exhausted()) return;
    if (!p.tall && column() + p.width <= line_width) {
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
        write(p.parts[0], indent);
        return;
    case piece_kind::assignment:
        append(p.text);
        append(" = ");
        write(p.parts[0], indent);
        return;
    case piece_kind::call: break;
    }
    if (!p.tall) {
        broken_call(p, indent);
        return;
    }
    // Around the blocks and strings that break: the arguments stay on the
    // call's lines.
    append(p.text);
    append("(");
    for (std::size_t i = 0; i < p.parts.size(); ++i) {
        if (i > 0) append(", ");
        write(p.parts[i], indent);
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
