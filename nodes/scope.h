// velk node model: the chain of scopes a lookup walks. Every place a binding
// can live is a scope_link: the root_scope, a block_instance (the table of
// one block of a function value or of the script) or a call_frame
// (nodes/call_frame.h). Each has a parent and a list of the scopes hanging
// from it. How lookups walk the chain is in nodes/lookup.h.
#pragma once

#include <cstdint>
#include <vector>

#include "nodes/composite_tokens.h"
#include "nodes/value.h"
#include "runtime/build_kind.h"
#include "runtime/hot_path.h"

namespace velk::core {

// Invariants (checked by VELK_ASSERT in checked builds): a scope with a
// parent is in its parent's list of hanging scopes exactly once, and one
// without a parent is in no list; the links of the list are consistent
// (prev->next == this, next->prev == this). Two exceptions, which make a
// call cost no walk of a list: a call frame is in no list, and the top
// block of a running function stays in the list of its home (where it hung
// before the run of its calls) while its parent is the newest frame; the
// oldest frame of the run has the home as its parent (call_frame).
struct scope_link {
    enum class kind_t : std::uint8_t { root, block, frame };

    explicit scope_link(kind_t k) : kind(k) {}
    scope_link(const scope_link&) = delete;
    scope_link& operator=(const scope_link&) = delete;

    // Moves this scope to hang from `new_parent` (which may be null).
    VELK_HOT_INLINE void hang_from(scope_link* new_parent) {
        if (parent) {
            unlist(*parent);
        } else {
            VELK_ASSERT(!prev_hanging && !next_hanging);
        }
        parent = new_parent;
        if (new_parent) list_in(*new_parent);
    }
    // Takes this scope out of the list of `owner`, where it is.
    VELK_HOT_INLINE void unlist(scope_link& owner) {
        VELK_ASSERT(prev_hanging ? prev_hanging->next_hanging == this : owner.first_hanging == this);
        VELK_ASSERT(!next_hanging || next_hanging->prev_hanging == this);
        if (prev_hanging)
            prev_hanging->next_hanging = next_hanging;
        else
            owner.first_hanging = next_hanging;
        if (next_hanging) next_hanging->prev_hanging = prev_hanging;
        prev_hanging = nullptr;
        next_hanging = nullptr;
    }
    // Puts this scope, in no list, at the head of the list of `owner`.
    VELK_HOT_INLINE void list_in(scope_link& owner) {
        next_hanging = owner.first_hanging;
        if (next_hanging) next_hanging->prev_hanging = this;
        owner.first_hanging = this;
    }
    // Load-bearing (no link ever reaches a deleted scope): what hangs from
    // a scope being deleted hangs from its parent (`target`) from then on.
    // This is event 1 of nodes/lookup_cache.h.
    void move_hanging_to(scope_link* target);

    const kind_t kind;
    // Whether an exit or skip cache (nodes/lookup_cache.h) has ever been
    // filled with this scope as its answer. Load-bearing: only such a scope
    // makes its deletion invalidate the caches (move_hanging_to).
    bool cached_as_answer = false;
    scope_link* parent = nullptr;
    // The scopes that hang from this one (top blocks of function values and
    // call frames; a nested block's instance has no parent link: it always
    // runs inside the block it was written in).
    scope_link* first_hanging = nullptr;
    scope_link* next_hanging = nullptr;
    scope_link* prev_hanging = nullptr;
};

// The root scope: the built-ins and whatever replaced them, by symbol.
struct root_scope : scope_link {
    root_scope() : scope_link(kind_t::root) {}
    ~root_scope();
    // Makes room for every symbol interned so far.
    void grow() {
        if (slots.size() < symbols.size()) slots.resize(symbols.size());
    }

    symbol_table symbols;
    node_pool::vector<value> slots;
};

struct closure;

// The bindings of one block of a function value (or of the script).
struct block_instance : scope_link {
    block_instance(const token_body& block, closure& function);
    ~block_instance();

    static void* operator new(std::size_t size) { return node_pool::allocate(size); }
    static void operator delete(void* memory, std::size_t size) noexcept { node_pool::release(memory, size); }

    const token_body* code;
    closure* owner;
    // One slot per name the block can bind (token_body::assigns); a slot
    // that holds nothing is a name not bound yet.
    value* slots;
};

}  // namespace velk::core
