// velk formatter: the fingerprint of a parsed tree: FNV-1a over each node's
// kind and fields, every byte string with its length before it, so that no
// two different trees give the same stream.
#include "format/meaning.h"

#include <string_view>
#include <vector>

#include "nodes/composite_tokens.h"
#include "nodes/leaf_tokens.h"

namespace velk::format {
namespace {

// Load-bearing (formatting is bounded by memory alone, as reading is): the
// nodes still to visit are a stack in the heap, never native recursion.
// Every node's children come after all its own fields in the stream, so a
// node's fields are taken in when it is visited and its children are left
// on the stack, the first on top.
class fingerprint {
public:
    void tree(const core::CVelkToken* root);
    std::uint64_t value() const { return hash_; }

private:
    void number(std::uint64_t n) {
        for (int i = 0; i < 8; ++i) byte(static_cast<unsigned char>(n >> (8 * i)));
    }
    void text(std::string_view bytes) {
        number(bytes.size());
        for (const char c : bytes) byte(static_cast<unsigned char>(c));
    }
    void byte(unsigned char b) { hash_ = (hash_ ^ b) * 0x100000001b3ULL; }

    void node(const core::CVelkToken* token);
    static bool has_children(const core::CVelkToken* token) {
        return token && (token->kind_code == core::KIND_BODY || token->kind_code == core::KIND_FNDEF ||
                         token->kind_code == core::KIND_FNCALL || token->kind_code == core::KIND_ASSIGN);
    }
    // The leaves up to the first child with children of its own are taken
    // in at once (one level only); that child and those after it wait.
    template <typename List>
    void visit_later(const List& children) {
        auto first = children.begin();
        for (; first != children.end() && !has_children(first->get()); ++first) node(first->get());
        for (auto child = children.end(); child != first;) pending_.push_back((--child)->get());
    }

    std::uint64_t hash_ = 0xcbf29ce484222325ULL;
    std::vector<const core::CVelkToken*> pending_;
};

void fingerprint::tree(const core::CVelkToken* root) {
    pending_.push_back(root);
    while (!pending_.empty()) {
        const core::CVelkToken* token = pending_.back();
        pending_.pop_back();
        node(token);
    }
}

void fingerprint::node(const core::CVelkToken* token) {
    if (!token) {  // an assignment without a right-hand side
        number(0);
        return;
    }
    number(static_cast<std::uint64_t>(token->kind_code));
    switch (token->kind_code) {
    case core::KIND_STRING: text(static_cast<const core::token_string*>(token)->text); return;
    case core::KIND_NUM: number(static_cast<std::uint32_t>(static_cast<const core::token_num*>(token)->number)); return;
    case core::KIND_VARNAME: text(static_cast<const core::token_varname*>(token)->var_name); return;
    case core::KIND_MSG:
        number(static_cast<std::uint32_t>(static_cast<const core::token_msg*>(token)->msg_code));
        return;
    case core::KIND_BODY: {
        const auto& statements = static_cast<const core::token_body*>(token)->statements;
        number(statements.size());
        visit_later(statements);
        return;
    }
    case core::KIND_FNDEF: {
        const auto* definition = static_cast<const core::token_fndef*>(token);
        number(definition->param_names.size());
        for (const std::string& name : definition->param_names) text(name);
        pending_.push_back(definition->block.get());
        return;
    }
    case core::KIND_FNCALL: {
        const auto* call = static_cast<const core::token_fncall*>(token);
        text(call->callee_name);
        number(call->arguments.size());
        visit_later(call->arguments);
        return;
    }
    case core::KIND_ASSIGN: {
        const auto* assignment = static_cast<const core::token_assign*>(token);
        text(assignment->target_name);
        pending_.push_back(assignment->source_node.get());
        return;
    }
    default: return;  // built-in values are never parsed
    }
}

}  // namespace

std::uint64_t meaning_fingerprint(const core::token_body& script) {
    fingerprint print;
    print.tree(&script);
    return print.value();
}

}  // namespace velk::format
