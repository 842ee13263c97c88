// velk node model: the outward part of a lookup, and binding.
#include "nodes/scope.h"

#include <new>

#include "nodes/work_lists.h"
#include "runtime/stack_guard.h"

namespace velk::core {
namespace {

// The blocks from `block` up to the top of its function that can bind `name`.
void collect_candidates(const token_body* block, symbol name, std::vector<slot_address>& out) {
    out.clear();
    for (; block; block = block->enclosing) {
        const int slot = block->slot_of(name);
        if (slot >= 0) out.push_back({block->unit_index, static_cast<std::uint32_t>(slot)});
    }
}

}  // namespace

value* search_outward(scope_link* at, symbol name, const name_site* cache, root_scope& root) {
    work_lists* lists = work_lists::of_this_thread();
    if (!lists) throw std::bad_alloc();
    std::vector<slot_address>& scratch = lists->scratch;
    while (at) {
#ifdef VELK_FUZZING
        // Chains of scopes can grow with recursion (a copy made inside a
        // copy hangs from it); under fuzzing every scope visited is a step.
        if (stack_guard::exhausted()) return nullptr;
#endif
        switch (at->kind) {
        case scope_link::kind_t::root:
            return name < root.slots.size() ? &root.slots[name] : nullptr;
        case scope_link::kind_t::frame: {
            auto* frame = static_cast<call_frame*>(at);
            if (!frame->running->top.code->unit_may_bind(name)) {
                at = unit_exit(*frame);
                break;
            }
            if (value* bound = frame->find(name)) return bound;
            at = frame->run_head->parent;
            break;
        }
        case scope_link::kind_t::block: {
            auto* block = static_cast<block_instance*>(at);
            if (!block->owner->top.code->unit_may_bind(name)) {
                at = unit_exit(*block);
                cache = nullptr;
                break;
            }
            const std::vector<slot_address>* candidates = &scratch;
            if (cache && cache->outer_block == block->code->serial) {
                candidates = &cache->outer_candidates;
            } else if (cache) {
                collect_candidates(block->code, name, cache->outer_candidates);
                cache->outer_block = block->code->serial;
                candidates = &cache->outer_candidates;
            } else {
                collect_candidates(block->code, name, scratch);
            }
            cache = nullptr;
            for (const slot_address& candidate : *candidates) {
                block_instance* instance = block->owner->find_instance(candidate.block);
                if (instance && instance->slots[candidate.slot]) return &instance->slots[candidate.slot];
            }
            at = block->owner->top.parent;
            break;
        }
        }
    }
    return nullptr;
}

void bind_variable(block_instance& scope, const name_site& site, value copy, root_scope& root) {
    value* nearest = find_binding(scope, site, root);
    // The old value is deleted only once the new one is in place: it may own
    // the very scopes this assignment runs in.
    if (nearest && *nearest)
        *nearest = std::move(copy);
    else
        scope.slots[site.own_slot] = std::move(copy);
}

}  // namespace velk::core
