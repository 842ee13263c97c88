// velk node model: function values. A function value (closure) shares the
// immutable code of its definition and owns one table per block of its unit
// that has run (a block_instance). This file makes, copies and deletes them;
// the scopes they are made of are in nodes/scope.h, calls in
// nodes/call_frame.h and lookups in nodes/lookup.h.
#pragma once

#include <cstdint>

#include "nodes/lookup_cache.h"
#include "nodes/scope.h"

namespace velk::core {

// A function value, or the running script (a function of no parameters
// whose top block is the script's block).
struct closure : counted {
    closure(node_ptr code_node, const token_body& top_block, const token_fndef* definition_node);
    ~closure();

    static void* operator new(std::size_t size) { return node_pool::allocate(size); }
    static void operator delete(void* memory, std::size_t size) noexcept { node_pool::release(memory, size); }

    // The instance of a block of this function that is running or has run.
    VELK_HOT_INLINE block_instance& instance(std::uint32_t index) {
        VELK_ASSERT(index < top.code->unit_size && (index == 0 || (nested && nested[index - 1])));
        return index == 0 ? top : *nested[index - 1];
    }
    VELK_HOT_INLINE block_instance* find_instance(std::uint32_t index) {
        VELK_ASSERT(index < top.code->unit_size);
        if (index == 0) return &top;
        return nested ? nested[index - 1] : nullptr;
    }
    // The instance of a nested block that binds names, made the first time
    // the block runs. (A block that binds none runs in the instance of the
    // block it is written in: no lookup can tell the two apart.)
    block_instance& enter(const token_body& block) {
        VELK_ASSERT(block.unit_index > 0 && block.unit_index < top.code->unit_size);
        if (nested && nested[block.unit_index - 1]) return *nested[block.unit_index - 1];
        return make_nested(block);
    }
    block_instance& make_nested(const token_body& block);

    // The memo of the chains of candidates (nodes/lookup_cache.h), kept in
    // the entry after the nested blocks' instances: a chain long enough to
    // need one starts in a nested block, so they exist. Null until made.
    chain_memo* chains() const {
        return nested ? reinterpret_cast<chain_memo*>(nested[top.code->unit_size - 1]) : nullptr;
    }
    chain_memo& make_chains() {
        VELK_ASSERT(nested && !chains());
        auto* made = new chain_memo;
        nested[top.code->unit_size - 1] = reinterpret_cast<block_instance*>(made);
        return *made;
    }

    // The definition, or null for the script.
    const token_fndef* definition() const { return is_function ? &function_definition() : nullptr; }
    // The definition of a function value (not the script).
    const token_fndef& function_definition() const { return static_cast<const token_fndef&>(*code); }

    // Declared first, so that it takes the room after the count: at 120
    // bytes or less a closure stays among the general allocator's fastest
    // sizes, which the pool's fresh memory comes from.
    const bool is_function;
    // Whether a skip over empty copies has passed over a block of this
    // function value (nodes/lookup.cpp, may_be_skipped). In the room after
    // is_function.
    bool skipped_over = false;
    node_ptr code;  // the definition, or the script's block
    block_instance top;
    block_instance** nested = nullptr;  // unit_size - 1 entries and chains() once a nested block has run
    function_lookup_cache lookups;
};

// A new function value running `top_block` (the block of `definition`, or
// the script's block when `definition` is null) with no names bound yet,
// hanging from `scope`. `code` keeps the code alive: it is `definition`
// itself, or the script's block.
value make_closure(node_ptr code, const token_body& top_block, const token_fndef* definition, scope_link& scope);

// A new function value of `definition`, with no names bound yet, hanging
// from `scope`.
inline value make_function(const token_fndef& definition, scope_link& scope) {
    return make_closure(node_ptr::share(definition), *definition.block, &definition, scope);
}

// A copy of a function value with copies of its tables, hanging from `scope`.
value copy_function(const closure& original, scope_link& scope);

// A copy of a value, as a variable reference yields it: function values are
// copied with their tables, other values are immutable and shared.
inline value clone_value(const value& original, scope_link& scope) {
    return original.is_function() ? copy_function(*original.as_function(), scope) : original.share();
}

// For the lifetime of this object, a run on the calling thread that is
// stopping (its guard tripped) lets its function values from which
// something hangs wait to be deleted (nodes/closure.cpp, destroy_function);
// they are deleted when it ends, the outermost first. Made around a run,
// under its budget, which the memory given back is credited to.
class deletions_after_stop {
public:
    deletions_after_stop() noexcept;
    ~deletions_after_stop();
    deletions_after_stop(const deletions_after_stop&) = delete;
    deletions_after_stop& operator=(const deletions_after_stop&) = delete;

private:
    bool previous_ = false;
};

}  // namespace velk::core
