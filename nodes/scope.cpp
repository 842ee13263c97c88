// velk node model: the chain of scopes: hanging a scope's dependants
// elsewhere when it is deleted, the root, and block tables.
#include "nodes/scope.h"

#include <new>

#include "nodes/call_frame.h"
#include "nodes/lookup_cache.h"

namespace velk::core {

void scope_link::move_hanging_to(scope_link* target) {
    if (!first_hanging) return;
    // Load-bearing (event 1 of nodes/lookup_cache.h): only a scope that a
    // cache has held as its answer can leave a cache pointing at freed
    // memory or at a scope no longer on the path. Any other scope deleted
    // is one a cached path passes through (then the path goes on from its
    // parent, as before, to the same answer) or one no cached path meets.
    if (cached_as_answer) note_scopes_rehung();
    while (first_hanging) {
        scope_link& hanging = *first_hanging;
        if (hanging.parent == this) {
            hanging.hang_from(target);
            continue;
        }
        // The top block of a running function, whose parent is its newest
        // frame: the oldest frame of the run hangs from here instead, and
        // the block's place in a list moves with it.
        VELK_ASSERT(hanging.parent && hanging.parent->kind == kind_t::frame);
        call_frame& oldest = *static_cast<call_frame*>(hanging.parent)->run_head;
        VELK_ASSERT(oldest.parent == this);
        oldest.parent = target;
        hanging.unlist(*this);
        if (target) hanging.list_in(*target);
    }
}

root_scope::~root_scope() {
    slots.clear();
    // Load-bearing (no link ever reaches a deleted scope): what still hangs
    // from the root, function values a host holds, hangs from nothing from
    // then on. Unlike move_hanging_to, this bumps no epoch: no lookup ever
    // runs through those values again (another interpreter refuses a
    // function value that is not its own), so no cache they hold is
    // read again.
    while (first_hanging) {
        // No call runs when the root goes.
        VELK_ASSERT(first_hanging->parent == this);
        first_hanging->hang_from(nullptr);
    }
}

namespace {

value* make_slots(std::size_t count) {
    if (count == 0) return nullptr;
    void* memory = node_pool::allocate(count * sizeof(value));
    return new (memory) value[count];
}

void release_slots(value* slots, std::size_t count) {
    if (!slots) return;
    for (std::size_t i = 0; i < count; ++i) slots[i].~value();
    node_pool::release(slots, count * sizeof(value));
}

}  // namespace

block_instance::block_instance(const token_body& block, closure& function)
    : scope_link(kind_t::block), code(&block), owner(&function), slots(make_slots(block.assigns.size())) {}

block_instance::~block_instance() {
    hang_from(nullptr);
    if (slots) release_slots(slots, code->assigns.size());
}

}  // namespace velk::core
