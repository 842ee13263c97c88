// velk node model: deleting nodes. The references a node holds are dropped
// through a work list after the node itself is gone, so deleting a tree never
// recurses, however deep the tree.
#include <vector>

#include "nodes/composite_tokens.h"
#include "nodes/leaf_tokens.h"

namespace velk::core {
namespace {

void take(node_ptr& child, std::vector<CVelkToken*>& pending) {
    if (CVelkToken* node = child.release())
        if (--node->shared_count == 0) pending.push_back(node);
}

void take_children(CVelkToken& node, std::vector<CVelkToken*>& pending) {
    switch (node.kind_code) {
    case KIND_BODY:
        for (node_ptr& statement : static_cast<token_body&>(node).statements) take(statement, pending);
        break;
    case KIND_FNDEF: {
        auto& definition = static_cast<token_fndef&>(node);
        if (CVelkToken* block = definition.block.release())
            if (--block->shared_count == 0) pending.push_back(block);
        break;
    }
    case KIND_FNCALL:
        for (node_ptr& argument : static_cast<token_fncall&>(node).arguments) take(argument, pending);
        break;
    case KIND_ASSIGN: take(static_cast<token_assign&>(node).source_node, pending); break;
    default: break;
    }
}

}  // namespace

void dispose_node(CVelkToken* node) noexcept {
    if (node->kind_code == KIND_STRING || node->kind_code == KIND_NUM || node->kind_code == KIND_VARNAME ||
        node->kind_code == KIND_MSG) {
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

}  // namespace velk::core
