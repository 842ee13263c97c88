// velk node model: the text form and truth of nodes and values, in one place.
#include "nodes/value_text.h"

#include <charconv>

#include "nodes/closure.h"
#include "nodes/leaf_tokens.h"
#include "runtime/stack_guard.h"

namespace velk::core {
namespace {

void append_number(std::int32_t number, std::string& out) {
    char digits[16];
    auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    out.append(digits, end);
}

void append_body(const token_body& body, std::string& out) {
    out += "{ ";
    for (const node_ptr& statement : body.statements) {
        append_text_form(*statement, out);
        out += "; ";
    }
    out += "}";
}

}  // namespace

void append_text_form(const CVelkToken& node, std::string& out) {
    if (stack_guard::trip_if_exhausted()) return;
    switch (node.kind_code) {
    case KIND_STRING:
        out += '"';
        out += static_cast<const token_string&>(node).text;
        out += '"';
        return;
    case KIND_NUM: append_number(static_cast<const token_num&>(node).number, out); return;
    case KIND_VARNAME:
        out += '$';
        out += static_cast<const token_varname&>(node).var_name;
        return;
    case KIND_BODY: append_body(static_cast<const token_body&>(node), out); return;
    case KIND_FNDEF: {
        const auto& definition = static_cast<const token_fndef&>(node);
        out += "[ ";
        for (const std::string& name : definition.param_names) {
            out += name;
            out += ", ";
        }
        out += "]{ ";
        append_body(*definition.block, out);
        out += "}";
        return;
    }
    case KIND_FNCALL: {
        const auto& call = static_cast<const token_fncall&>(node);
        out += call.callee_name;
        out += "( ";
        for (const node_ptr& argument : call.arguments) {
            append_text_form(*argument, out);
            out += ", ";
        }
        out += ")";
        return;
    }
    case KIND_ASSIGN: {
        const auto& assignment = static_cast<const token_assign&>(node);
        out += assignment.target_name;
        out += " = ";
        if (assignment.source_node) append_text_form(*assignment.source_node, out);
        return;
    }
    default: out += "##INTERNAL"; return;
    }
}

void append_text_form(const value& item, std::string& out) {
    switch (item.kind()) {
    case value_kind::nothing: return;
    case value_kind::integer: append_number(item.as_integer(), out); return;
    case value_kind::error: out += "##INTERNAL"; return;
    case value_kind::builtin: out += "##NATIVE"; return;
    case value_kind::node: append_text_form(*item.as_node(), out); return;
    case value_kind::function: append_text_form(item.as_function()->function_definition(), out); return;
    }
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
