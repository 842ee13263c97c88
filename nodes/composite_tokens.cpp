// velk node model: copying, text form and truth of definitions, calls and
// assignments.
#include "nodes/composite_tokens.h"

#include "nodes/stack_guard.h"
#include "nodes/text_form.h"

namespace velk {

// Copies definitions, calls and assignments, writes them as text and decides whether an assignment
// is true. Copying and writing descend through child nodes, so calls and assignments first ask the
// stack guard: once it is exhausted, a copy is null and the text gets nothing from that node.
// Children that are absent stay absent in the copy.
node_ptr token_fndef::clone(token_body* scope) const {
    auto copy = make_node<token_fndef>();
    copy->param_names = param_names;
    if (block) copy->block = block->clone_body(scope);
    return copy;
}

void token_fndef::append_text(std::string& out) const {
    out += "[ ";
    // Each name is followed by a separator, the last one too: parameters a and b give "[ a, b, ]{
    // ".
    for (const std::string& name : param_names) {
        out += name;
        out += ", ";
    }
    out += "]{ ";
    if (block) block->append_text(out);
    out += "}";
}

std::string token_fndef::to_string() const { return text_by_appending(*this); }

node_ptr token_fncall::clone(token_body* scope) const {
    if (stack_guard::exhausted()) return nullptr;
    auto copy = make_node<token_fncall>(callee_name);
    copy->arguments.reserve(arguments.size());
    // A null argument still takes its place, so the copy keeps the argument count and positions.
    for (const node_ptr& argument : arguments)
        copy->arguments.push_back(argument ? argument->clone(scope) : nullptr);
    return copy;
}

void token_fncall::append_text(std::string& out) const {
    if (stack_guard::exhausted()) return;
    out += callee_name;
    out += "( ";
    for (const node_ptr& argument : arguments) {
        if (argument) append_text_form(*argument, out);
        out += ", ";
    }
    out += ")";
}

std::string token_fncall::to_string() const { return text_by_appending(*this); }

node_ptr token_assign::clone(token_body* scope) const {
    if (stack_guard::exhausted()) return nullptr;
    auto copy = make_node<token_assign>(target_name);
    if (source_node) copy->source_node = source_node->clone(scope);
    return copy;
}

bool token_assign::is_true() const {
    // Chains like a = b = c = 1 can be as deep as the text; walk, don't recurse.
    const CVelkToken* source = source_node.get();
    // For a = b = 1 the walk passes the assignment to b and stops at the 1, whose truth decides.
    while (source && source->kind_code == KIND_ASSIGN)
        source = static_cast<const token_assign*>(source)->source_node.get();
    return source && source->is_true();
}

void token_assign::append_text(std::string& out) const {
    if (stack_guard::exhausted()) return;
    out += target_name;
    out += " = ";
    // Without a right-hand side the text ends after the equals sign.
    if (source_node) append_text_form(*source_node, out);
}

std::string token_assign::to_string() const { return text_by_appending(*this); }

}  // namespace velk
