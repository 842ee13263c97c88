// velk node model: deleting nodes. The references a node holds are dropped
// through a work list after the node itself is gone, so deleting a tree never
// recurses, however deep the tree.
#include <new>
#include <vector>

#include "nodes/composite_tokens.h"
#include "nodes/leaf_tokens.h"
#include "nodes/work_lists.h"

namespace velk::core {
namespace {

// The work list only grows while memory is short if it must; when it cannot,
// the node is deleted at once, recursively (the work list is then only an
// optimisation lost).
void defer(CVelkToken* node, std::vector<CVelkToken*>& pending) {
    try {
        pending.push_back(node);
    } catch (const std::bad_alloc&) {
        delete node;
    }
}

void take(node_ptr& child, std::vector<CVelkToken*>& pending) {
    if (CVelkToken* node = child.release())
        if (--node->shared_count == 0) defer(node, pending);
}

void take_children(CVelkToken& node, std::vector<CVelkToken*>& pending) {
    switch (node.kind_code) {
    case KIND_BODY:
        for (node_ptr& statement : static_cast<token_body&>(node).statements) take(statement, pending);
        break;
    case KIND_FNDEF: {
        auto& definition = static_cast<token_fndef&>(node);
        if (CVelkToken* block = definition.block.release())
            if (--block->shared_count == 0) defer(block, pending);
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
    work_lists* lists = work_lists::of_this_thread();
    if (!lists) {  // no memory even for the lists: delete recursively
        delete node;
        return;
    }
    std::vector<CVelkToken*>& pending = lists->dead_nodes;
    if (lists->draining_nodes) {
        defer(node, pending);
        return;
    }
    lists->draining_nodes = true;
    for (CVelkToken* next = node;;) {
        take_children(*next, pending);
        delete next;
        if (pending.empty()) break;
        next = pending.back();
        pending.pop_back();
    }
    lists->draining_nodes = false;
}

}  // namespace velk::core
