// velk node model: deleting nodes. A node's owned children are moved to a
// work list before the node itself is deleted, so deleting a tree never
// recurses, however deep the tree.
#include <vector>

#include "nodes/composite_tokens.h"

namespace velk {
namespace {

void take_children(CVelkToken& node, std::vector<CVelkToken*>& pending) {
    switch (node.kind_code) {
    case KIND_BODY: {
        auto& body = static_cast<token_body&>(node);
        for (node_ptr& statement : body.statements)
            if (statement) pending.push_back(statement.release());
        for (binding& entry : body.variables)
            if (CVelkToken* last = entry.value.detach()) pending.push_back(last);
        break;
    }
    case KIND_FNDEF: {
        auto& definition = static_cast<token_fndef&>(node);
        if (definition.block) pending.push_back(definition.block.release());
        break;
    }
    case KIND_FNCALL:
        for (node_ptr& argument : static_cast<token_fncall&>(node).arguments)
            if (argument) pending.push_back(argument.release());
        break;
    case KIND_ASSIGN: {
        auto& assignment = static_cast<token_assign&>(node);
        if (assignment.source_node) pending.push_back(assignment.source_node.release());
        break;
    }
    default: break;
    }
}

bool owns_nodes(const CVelkToken& node) {
    return node.kind_code == KIND_BODY || node.kind_code == KIND_FNDEF || node.kind_code == KIND_FNCALL ||
           node.kind_code == KIND_ASSIGN;
}

}  // namespace

void dispose_node(CVelkToken* node) noexcept {
    if (!node) return;
    if (!owns_nodes(*node)) {
        delete node;
        return;
    }
    thread_local std::vector<CVelkToken*> pending;
    thread_local bool draining = false;
    pending.push_back(node);
    if (draining) return;
    draining = true;
    while (!pending.empty()) {
        CVelkToken* next = pending.back();
        pending.pop_back();
        take_children(*next, pending);
        delete next;
    }
    draining = false;
}

}  // namespace velk
