// velk node model: deleting nodes. The references a node holds are dropped
// through a work list after the node itself is gone, so deleting a tree never
// recurses, however deep the tree.
#include <new>

#include "nodes/composite_tokens.h"
#include "nodes/leaf_tokens.h"
#include "nodes/work_lists.h"

namespace velk::core {
namespace {

// The work list only grows while memory is short if it must; when it cannot,
// the node is deleted at once, recursively (the work list is then only an
// optimisation lost).
void defer(CVelkToken* node, node_pool::vector<CVelkToken*>& pending) {
    try {
        pending.push_back(node);
    } catch (const std::bad_alloc&) {
        delete node;
    }
}

// Whether the node holds references to other nodes: only those need the
// work list.
bool holds_nodes(const CVelkToken& node) {
    return node.kind_code != KIND_STRING && node.kind_code != KIND_NUM && node.kind_code != KIND_VARNAME &&
           node.kind_code != KIND_MSG;
}

// A leaf is deleted at once (that cannot recurse), so that the work list
// holds only nodes with children of their own: a call of a million literal
// arguments needs no list of a million.
void take(node_ptr& child, node_pool::vector<CVelkToken*>& pending) {
    if (CVelkToken* node = child.release())
        if (--node->shared_count == 0) {
            if (holds_nodes(*node))
                defer(node, pending);
            else
                delete node;
        }
}

void take_children(CVelkToken& node, node_pool::vector<CVelkToken*>& pending) {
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
    if (!holds_nodes(*node)) {
        delete node;
        return;
    }
    work_lists* lists = work_lists::of_this_thread();
    if (!lists) {  // no memory even for the lists: delete recursively
        delete node;
        return;
    }
    node_pool::vector<CVelkToken*>& pending = lists->dead_nodes;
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
