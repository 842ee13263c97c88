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

// Where a function value's top block hangs when no call of it runs: during
// calls, the parent of the oldest frame of the run of its calls.
scope_link* home_of(const closure& function) {
    scope_link* parent = function.top.parent;
    if (parent && parent->kind == scope_link::kind_t::frame) return static_cast<call_frame*>(parent)->run_head->parent;
    return parent;
}

// Whether a slot of `block`, or of a block enclosing it in its function,
// holds a value: the slots a lookup arriving at `block` could find.
bool holds_any(const block_instance& block) {
    for (const token_body* code = block.code; code; code = code->enclosing) {
        if (code->assigns.empty()) continue;
        const block_instance* instance = block.owner->find_instance(code->unit_index);
        if (!instance) continue;
        for (std::size_t i = 0; i < code->assigns.size(); ++i)
            if (instance->slots[i]) return true;
    }
    return false;
}

// `at` if it is a block of an empty copy of `unit`: a function value of that
// code whose slots a lookup arriving there could find all hold nothing.
const block_instance* empty_copy(const scope_link* at, const token_body* unit) {
    if (!at || at->kind != scope_link::kind_t::block) return nullptr;
    const auto* block = static_cast<const block_instance*>(at);
    if (block->owner->top.code != unit || holds_any(*block)) return nullptr;
    return block;
}

// The first scope outward from `home` (the home of `function`) that is not
// a block of an empty copy of the function's code. A lookup of a name that
// is not a parameter of that code can go on from there: the scopes passed
// over hold no binding of any name, and their frames only parameters.
// Why the cache is exact: see lookup_epoch (closure.h) and
// docs/internals.md; every event that could make a skipped scope hold a
// binding, or change the path, bumps the epoch.
scope_link* skip_empty_copies(closure& function, scope_link* home) {
    const std::uint64_t epoch = lookup_epoch.load(std::memory_order_relaxed);
    if (function.skip_epoch == epoch) return function.skip_cache;
    const token_body* unit = function.top.code;
    // First the end of the run, then the caches of every copy passed over:
    // the path is walked twice rather than kept, so that a lookup needs no
    // memory. A path outward never meets a function value twice (nothing
    // hangs, however indirectly, from itself), so the second walk stops at
    // the end or at the copy whose cache the first walk used.
    scope_link* end = home;
    while (const block_instance* block = empty_copy(end, unit)) {
#ifdef VELK_FUZZING
        if (stack_guard::trip_if_exhausted()) return nullptr;
#endif
        const closure& owner = *block->owner;
        if (owner.skip_epoch == epoch) {
            end = owner.skip_cache;
            break;
        }
        end = home_of(owner);
    }
    function.skip_cache = end;
    function.skip_epoch = epoch;
    for (scope_link* at = home; at != end;) {
        closure& owner = *static_cast<block_instance*>(at)->owner;
        if (owner.skip_epoch == epoch) break;
        owner.skip_cache = end;
        owner.skip_epoch = epoch;
        at = home_of(owner);
    }
    return end;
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
        if (stack_guard::trip_if_exhausted()) return nullptr;
#endif
        switch (at->kind) {
        case scope_link::kind_t::root: return name < root.slots.size() ? &root.slots[name] : nullptr;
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
            closure& owner = *block->owner;
            for (const slot_address& candidate : *candidates) {
                block_instance* instance = owner.find_instance(candidate.block);
                if (instance && instance->slots[candidate.slot]) return &instance->slots[candidate.slot];
            }
            // Then the frame of the newest call of the function, if one
            // runs, and the function's home.
            const int parameter = owner.is_function ? owner.function_definition().frame_slot_of(name) : -1;
            at = owner.top.parent;
            if (at && at->kind == scope_link::kind_t::frame) {
                auto* frame = static_cast<call_frame*>(at);
                if (parameter >= 0) return &frame->slots[parameter];
                at = frame->run_head->parent;
            }
            // A chain of empty copies of this code is passed over at once
            // (the frames of their calls hold only parameters of the code).
            if (parameter < 0) at = skip_empty_copies(owner, at);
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
    if (nearest && *nearest) {
        *nearest = std::move(copy);
    } else {
        // An empty slot of a block is filled: a skip cache may have passed
        // over it (load-bearing, see lookup_epoch).
        bump_lookup_epoch();
        scope.slots[site.own_slot] = std::move(copy);
    }
}

}  // namespace velk::core
