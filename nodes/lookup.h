// velk node model: looking names up and binding them, the lookup module
// (with nodes/lookup_cache.h, its caches and epochs, and nodes/lookup.cpp).
//
// The rule is the plain one: from the scope the code runs in, the nearest
// binding along the chain of scopes wins (a block's table, then the tables
// of the blocks it is written in, then wherever its function's top block
// hangs), and a parameter that received nothing is a binding that ends the
// search. Binding replaces the nearest binding that holds a value, or
// creates one in the assignment's own block. Everything below is a shortcut
// that gives exactly what that rule gives; the checked build (VELK_CHECKED,
// runtime/build_kind.h) recomputes every lookup by the plain rule and aborts
// when the two differ. docs/internals.md explains each shortcut.
#pragma once

#include "nodes/call_frame.h"
#include "runtime/build_kind.h"
#include "runtime/hot_path.h"

namespace velk::core {

// Goes on from `at` (any scope) outward. `cache`, when given, is the site
// whose one-entry cache serves the first block met that can bind the name.
value* search_outward(scope_link* at, symbol name, const name_site* cache, root_scope& root);

// The first scope met going outward from `at` (a block or a frame) that does
// not belong to the same unit. No scope of that unit can bind a name outside
// its unit_names, so a lookup of such a name can jump there.
scope_link* unit_exit(scope_link& at);

// Fills the exit cache of a copy just made, from its home (nodes/
// lookup_cache.h: exact while rehang_epoch is unchanged).
void inherit_exit(closure& copy);

// The nearest candidate outward from `from` (a candidate of `owner`'s code
// whose slot is empty) whose slot holds a value, by the function's memo of
// its chains (nodes/lookup_cache.h, chain_memo); null if none does.
value* nearest_filled_by_memo(closure& owner, const candidate& from);

// The slot of the first of `first` and the candidates after it, in
// `owner`, that holds a value; null if none does. Past the first few the
// memo answers, so that a chain as long as the nesting of the script costs
// a lookup no more than a short one. `all_run`: every candidate's block has
// run in `owner` (those enclosing a running site have).
template <bool all_run>
VELK_HOT_INLINE inline value* nearest_filled(closure& owner, const candidate& first) {
    // (Walked by pointer: a copy of each candidate costs a load of every
    // field before the first test.)
    unsigned steps = 0;
    for (const candidate* at = &first; at->exists(); at = &owner.top.code->next_candidate(*at)) {
        if constexpr (all_run) {
            value& slot = owner.instance(at->block).slots[at->slot];
            if (slot) return &slot;
        } else {
            block_instance* instance = owner.find_instance(at->block);
            if (instance && instance->slots[at->slot]) return &instance->slots[at->slot];
        }
        if (++steps == chain_memo::direct_steps) return nearest_filled_by_memo(owner, *at);
    }
    return nullptr;
}

#if VELK_CHECKED
// Recomputes the lookup of `name` from `scope` by the plain rule and aborts,
// writing both answers, when it is not `found`.
void check_lookup(const value* found, block_instance& scope, symbol name, root_scope& root);
#endif

// The nearest binding of the site's name seen from `scope`, by the
// shortcuts, in the order docs/internals.md gives them.
VELK_HOT_INLINE inline value* find_binding_by_shortcuts(block_instance& scope, const name_site& site,
                                                        root_scope& root) {
    // Shortcuts 2 and 3 together, the commonest lookup in a function: a
    // parameter that no block around the site assigns is in the newest
    // frame, whatever the name's other bindings.
    if (site.parameter_slot >= 0) {
        VELK_ASSERT(scope.owner->is_function && scope.owner->top.parent->kind == scope_link::kind_t::frame);
        return &static_cast<call_frame*>(scope.owner->top.parent)->slots[site.parameter_slot];
    }
    // Load-bearing (shortcut 1): only assignments and parameters bind names
    // outside the root, and the resolver marks every name they bind.
    if (!root.symbols.may_be_bound_outside_root(site.name)) return &root.slots[site.name];
    closure& owner = *scope.owner;
    // Load-bearing (shortcut 2): a block of this unit can hold the name only
    // if it assigns it, and the blocks enclosing the site have all run.
    if (value* slot = nearest_filled<true>(owner, site.first_candidate)) return slot;
    if (owner.is_function) {
        // Load-bearing (shortcut 3): code of a function runs only in a call
        // of it, so its top block hangs from the frame of the newest call.
        VELK_ASSERT(owner.top.parent && owner.top.parent->kind == scope_link::kind_t::frame);
        auto* frame = static_cast<call_frame*>(owner.top.parent);
        if (site.frame_slot >= 0) return &frame->slots[site.frame_slot];
        scope_link* outward = frame->run_head->parent;
        // Shortcut 4, the commonest case (a function calling itself or a
        // neighbour bound where it was defined): the binding is in the first
        // block that can hold it, as the site's cache already knows.
        if (outward->kind == scope_link::kind_t::block) {
            auto* block = static_cast<block_instance*>(outward);
            if (site.outer.block == block->code->serial && site.outer.first.exists()) {
                const candidate& first = site.outer.first;
                block_instance* holder = block->owner->find_instance(first.block);
                if (holder && holder->slots[first.slot]) return &holder->slots[first.slot];
            }
        }
        return search_outward(outward, site.name, &site, root);
    }
    return search_outward(owner.top.parent, site.name, &site, root);
}

// The nearest binding of the site's name seen from `scope`, or null. A
// binding that holds nothing (the root's empty slot, or a parameter that
// received nothing) ends the search as well.
VELK_HOT_INLINE inline value* find_binding(block_instance& scope, const name_site& site, root_scope& root) {
    value* found = find_binding_by_shortcuts(scope, site, root);
#if VELK_CHECKED
    check_lookup(found, scope, site.name, root);
#endif
    return found;
}

// Binds `copy` (already made with `scope` as its scope) to the site's name.
void bind_variable(block_instance& scope, const name_site& site, value copy, root_scope& root);

}  // namespace velk::core
