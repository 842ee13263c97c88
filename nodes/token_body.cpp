// velk node model: copying, text form and parent links of token_body.
#include "nodes/token_body.h"

#include "nodes/stack_guard.h"
#include "nodes/text_form.h"

namespace velk {

token_body::token_body(token_body* parent) : CVelkToken(KIND_BODY) { link_to(parent); }

// Each set_parent call takes the head off this list, so the loop ends; with no parent, the
// children become roots.
token_body::~token_body() {
    // Whatever still hangs from this block now hangs from its parent.
    while (first_child_) first_child_->set_parent(parent_);
    unlink();
}

// Expects a block that is in no sibling list: the old links are overwritten, not undone, so
// set_parent calls unlink first.
void token_body::link_to(token_body* parent) {
    parent_ = parent;
    if (!parent) return;
    next_sibling_ = parent->first_child_;
    prev_sibling_ = nullptr;
    if (next_sibling_) next_sibling_->prev_sibling_ = this;
    parent->first_child_ = this;
}

void token_body::unlink() {
    if (!parent_) return;
    // Without a previous sibling this block is the head of the list, so the parent's pointer has
    // to move on.
    if (prev_sibling_)
        prev_sibling_->next_sibling_ = next_sibling_;
    else
        parent_->first_child_ = next_sibling_;
    if (next_sibling_) next_sibling_->prev_sibling_ = prev_sibling_;
    next_sibling_ = prev_sibling_ = nullptr;
    parent_ = nullptr;
}

void token_body::set_parent(token_body* parent) {
    if (parent == parent_) return;
    unlink();
    link_to(parent);
}

void token_body::become_frame(const void* signature) {
    frame_signature_ = signature;
    // Reads the parent's run head, so outer blocks must become frames first: three nested frames
    // with one signature all share the outermost as head.
    bool continues_run = parent_ && parent_->frame_signature_ == signature;
    run_head_ = continues_run ? parent_->run_head_ : this;
}

owned<token_body> token_body::clone_body(token_body* scope) const {
    if (stack_guard::exhausted()) return nullptr;
    auto copy = make_node<token_body>(scope);
    copy->statements.reserve(statements.size());
    // A null statement keeps its place, so positions match the original. Clones get the copy as
    // their scope, not the original's.
    for (const node_ptr& statement : statements)
        copy->statements.push_back(statement ? statement->clone(copy.get()) : nullptr);
    for (const binding& entry : variables) {
        binding& target = copy->variables.find_or_add(entry.name);
        // A name bound to nothing is still added above, with an empty value.
        if (entry.value) target.value = node_ref(entry.value->clone(copy.get()));
    }
    return copy;
}

node_ptr token_body::clone(token_body* scope) const { return clone_body(scope); }

void token_body::append_text(std::string& out) const {
    if (stack_guard::exhausted()) return;
    out += "{ ";
    for (const node_ptr& statement : statements) {
        // A null statement still gets its separator: a block holding just one prints as "{ ; }".
        if (statement) append_text_form(*statement, out);
        out += "; ";
    }
    out += "}";
}

std::string token_body::to_string() const { return text_by_appending(*this); }

}  // namespace velk
