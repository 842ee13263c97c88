// velk node model: the text form and truth of nodes and values, in one place.
#include "nodes/value_text.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <vector>

#include "nodes/closure.h"
#include "nodes/leaf_tokens.h"

namespace velk::core {
namespace {

void append_number(std::int32_t number, std::string& out) {
    char digits[16];
    auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    out.append(digits, end);
}

// What is left to write of the nodes being printed: a node, or a fixed
// text that follows the parts of one.
struct print_task {
    const CVelkToken* node;  // null: write `text`
    const char* text;
};

// Writes the opening of `node`, or the whole of a node that holds no other,
// and queues what follows (its parts, each followed by its separator, then
// its closing), last first.
void open_node(const CVelkToken& node, std::string& out, std::vector<print_task>& pending, std::size_t limit) {
    auto queue_parts = [&](const auto& parts, const char* separator) {
        for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
            pending.push_back({nullptr, separator});
            pending.push_back({it->get(), nullptr});
        }
    };
    switch (node.kind_code) {
    case KIND_STRING: {
        const std::string& text = static_cast<const token_string&>(node).text;
        out += '"';
        out.append(text, 0, std::min(text.size(), limit - std::min(limit, out.size())));
        if (out.size() < limit) out += '"';
        return;
    }
    case KIND_NUM: append_number(static_cast<const token_num&>(node).number, out); return;
    case KIND_VARNAME:
        out += '$';
        out += static_cast<const token_varname&>(node).var_name;
        return;
    case KIND_BODY:
        out += "{ ";
        pending.push_back({nullptr, "}"});
        queue_parts(static_cast<const token_body&>(node).statements, "; ");
        return;
    case KIND_FNDEF: {
        const auto& definition = static_cast<const token_fndef&>(node);
        out += "[ ";
        for (const std::string& name : definition.param_names) {
            out += name;
            out += ", ";
        }
        out += "]{ ";
        pending.push_back({nullptr, "}"});
        pending.push_back({definition.block.get(), nullptr});
        return;
    }
    case KIND_FNCALL: {
        const auto& call = static_cast<const token_fncall&>(node);
        out += call.callee_name;
        out += "( ";
        pending.push_back({nullptr, ")"});
        queue_parts(call.arguments, ", ");
        return;
    }
    case KIND_ASSIGN: {
        const auto& assignment = static_cast<const token_assign&>(node);
        out += assignment.target_name;
        out += " = ";
        if (assignment.source_node) pending.push_back({assignment.source_node.get(), nullptr});
        return;
    }
    default: out += "##INTERNAL"; return;
    }
}

// A work list instead of recursion, so that a value nested as deep as memory
// allows prints on any stack.
// Stops once `out` holds `limit` bytes or more.
void append_node_text(const CVelkToken& node, std::string& out, std::size_t limit) {
    std::vector<print_task> pending;
    open_node(node, out, pending, limit);
    while (!pending.empty() && out.size() < limit) {
        const print_task next = pending.back();
        pending.pop_back();
        if (next.node)
            open_node(*next.node, out, pending, limit);
        else
            out += next.text;
    }
}

void append_value_text(const value& item, std::string& out, std::size_t limit) {
    switch (item.kind()) {
    case value_kind::nothing: return;
    case value_kind::integer: append_number(item.as_integer(), out); return;
    case value_kind::error: out += "##INTERNAL"; return;
    case value_kind::builtin: out += "##NATIVE"; return;
    case value_kind::node: append_node_text(*item.as_node(), out, limit); return;
    case value_kind::function: append_node_text(item.as_function()->function_definition(), out, limit); return;
    }
}

}  // namespace

void append_text_form(const CVelkToken& node, std::string& out) { append_node_text(node, out, SIZE_MAX); }
void append_text_form(const value& item, std::string& out) { append_value_text(item, out, SIZE_MAX); }

std::string text_form_cut(const value& item, std::size_t bytes) {
    std::string out;
    // One byte more than is kept tells whether there was more.
    append_value_text(item, out, bytes + 1);
    if (out.size() <= bytes) return out;
    out.resize(bytes);
    out += "...";
    return out;
}

std::string text_form(const value& item) {
    std::string out;
    append_text_form(item, out);
    return out;
}

namespace {
std::string text_of(const CVelkToken& node) {
    std::string out;
    append_text_form(node, out);
    return out;
}
}  // namespace

std::string token_string::to_string() const { return text_of(*this); }
std::string token_num::to_string() const { return text_of(*this); }
std::string token_varname::to_string() const { return text_of(*this); }
std::string token_body::to_string() const { return text_of(*this); }
std::string token_fndef::to_string() const { return text_of(*this); }
std::string token_fncall::to_string() const { return text_of(*this); }
std::string token_assign::to_string() const { return text_of(*this); }

bool token_assign::is_true() const {
    // Chains like a = b = c = 1 can be as deep as the text; walk, don't recurse.
    const CVelkToken* source = source_node.get();
    while (source && source->kind_code == KIND_ASSIGN)
        source = static_cast<const token_assign*>(source)->source_node.get();
    return source && source->is_true();
}

}  // namespace velk::core
