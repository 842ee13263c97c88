// velk node model: looking names up and binding them. A lookup goes from a
// scope outward along the chain of scopes and stops at the nearest binding;
// binding replaces the nearest binding that holds a value, or creates one in
// the given scope.
#pragma once

#include "nodes/closure.h"
#include "runtime/hot_path.h"

namespace velk::core {

// Goes on from `at` (any scope) outward. `cache`, when given, is the site
// whose one-entry cache serves the first block of another function met.
value* search_outward(scope_link* at, symbol name, const name_site* cache, root_scope& root);

// The nearest binding of the site's name seen from `scope`, or null. A
// binding that holds nothing (the root's empty slot, or a parameter that
// received nothing) ends the search as well.
VELK_HOT_INLINE inline value* find_binding(block_instance& scope, const name_site& site, root_scope& root) {
    // Why this is exact: only assignments and parameters bind names outside
    // the root, and the resolver marks every name they bind.
    if (!root.symbols.may_be_bound_outside_root(site.name)) return &root.slots[site.name];
    closure& owner = *scope.owner;
    // Why this is exact: a block of this function can hold the name only if
    // it assigns it, and the blocks enclosing the site have all run.
    for (const slot_address& candidate : site.candidates) {
        value& slot = owner.instance(candidate.block).slots[candidate.slot];
        if (slot) return &slot;
    }
    if (owner.is_function) {
        // Code of a function runs only in a call of it, so its top block
        // hangs from the frame of the newest call.
        auto* frame = static_cast<call_frame*>(owner.top.parent);
        if (site.frame_slot >= 0) return &frame->slots[site.frame_slot];
        scope_link* outward = frame->run_head->parent;
        // The commonest case (a function calling itself or a neighbour
        // bound where it was defined): the binding is in the first block
        // that can hold it, as the site's cache already knows.
        if (outward->kind == scope_link::kind_t::block) {
            auto* block = static_cast<block_instance*>(outward);
            if (site.outer_block == block->code->serial && !site.outer_candidates.empty()) {
                const slot_address& first = site.outer_candidates.front();
                block_instance* holder = block->owner->find_instance(first.block);
                if (holder && holder->slots[first.slot]) return &holder->slots[first.slot];
            }
        }
        return search_outward(outward, site.name, &site, root);
    }
    return search_outward(owner.top.parent, site.name, &site, root);
}

// Binds `copy` (already made with `scope` as its scope) to the site's name.
void bind_variable(block_instance& scope, const name_site& site, value copy, root_scope& root);

}  // namespace velk::core
