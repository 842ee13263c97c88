// velk node model: the run-time side of scopes. A function value (closure)
// shares the immutable code of its definition and owns one table per block
// of that code that has run (a block_instance). A call frame holds the
// parameters of one call. Root, blocks and frames are all scope_links: a
// lookup goes from one to its parent.
#pragma once

#include <atomic>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "nodes/composite_tokens.h"
#include "nodes/value.h"
#include "runtime/hot_path.h"

namespace velk::core {

struct scope_link {
    enum class kind_t : std::uint8_t { root, block, frame };

    explicit scope_link(kind_t k) : kind(k) {}
    scope_link(const scope_link&) = delete;
    scope_link& operator=(const scope_link&) = delete;

    // Moves this scope to hang from `new_parent` (which may be null).
    VELK_HOT_INLINE void hang_from(scope_link* new_parent) {
        if (parent) {
            if (prev_hanging)
                prev_hanging->next_hanging = next_hanging;
            else
                parent->first_hanging = next_hanging;
            if (next_hanging) next_hanging->prev_hanging = prev_hanging;
        }
        parent = new_parent;
        prev_hanging = nullptr;
        next_hanging = nullptr;
        if (!new_parent) return;
        next_hanging = new_parent->first_hanging;
        if (next_hanging) next_hanging->prev_hanging = this;
        new_parent->first_hanging = this;
    }
    // What hangs from a scope being deleted hangs from its parent from then
    // on, so no link ever reaches a deleted scope.
    void move_hanging_to(scope_link* target);

    const kind_t kind;
    scope_link* parent = nullptr;
    // The scopes that hang from this one (top blocks of function values and
    // call frames; a nested block hangs from its enclosing block for ever).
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
    std::vector<value> slots;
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

// A function value, or the running script (a function of no parameters
// whose top block is the script's block).
struct closure : counted {
    closure(node_ptr code_node, const token_body& top_block, const token_fndef* definition_node);
    ~closure();

    static void* operator new(std::size_t size) { return node_pool::allocate(size); }
    static void operator delete(void* memory, std::size_t size) noexcept { node_pool::release(memory, size); }

    // The instance of a block of this function that is running or has run.
    block_instance& instance(std::uint32_t index) { return index == 0 ? top : *nested[index - 1]; }
    block_instance* find_instance(std::uint32_t index) {
        if (index == 0) return &top;
        return nested ? nested[index - 1] : nullptr;
    }
    // The instance of a nested block that binds names, made the first time
    // the block runs. (A block that binds none runs in the instance of the
    // block it is written in: no lookup can tell the two apart.)
    block_instance& enter(const token_body& block) {
        if (nested && nested[block.unit_index - 1]) return *nested[block.unit_index - 1];
        return make_nested(block);
    }
    block_instance& make_nested(const token_body& block);

    // The definition, or null for the script.
    const token_fndef* definition() const { return is_function ? &function_definition() : nullptr; }
    // The definition of a function value (not the script).
    const token_fndef& function_definition() const { return static_cast<const token_fndef&>(*code); }

    // Declared first, so that it takes the room after the count: at 120
    // bytes or less a closure stays among the general allocator's fastest
    // sizes, which the pool's fresh memory comes from.
    const bool is_function;
    node_ptr code;  // the definition, or the script's block
    block_instance top;
    block_instance** nested = nullptr;  // unit_size - 1 entries once a nested block has run

    // The first scope outward from this function's blocks that belongs to
    // another function (or to the script): see unit_exit().
    scope_link* exit_cache = nullptr;
    std::uint64_t exit_epoch = 0;
    // The first scope outward from this function's home that is not a block
    // of an empty copy of the same code: see skip_empty_copies().
    scope_link* skip_cache = nullptr;
    std::uint64_t skip_epoch = 0;
};

// Bumped whenever the answer of a skip cache (closure::skip_cache) may
// change: a scope deleted (what hung from it hangs elsewhere) or an empty
// slot of a block filled. Load-bearing: every such event bumps it;
// docs/internals.md lists them and why nothing else can make a cache wrong.
inline std::atomic<std::uint64_t> lookup_epoch{1};
inline void bump_lookup_epoch() { lookup_epoch.fetch_add(1, std::memory_order_relaxed); }

// The first scope met going outward from `at` (a block or a frame) that does
// not belong to the same function's code. No scope of that code can bind a
// name outside its unit_names, so a lookup of such a name can jump there.
// Why the cache is exact: a call only puts frames of the same function
// between a block and its parent, which changes no exit; only a deleted
// scope changes one, and that bumps the epoch.
scope_link* unit_exit(scope_link& at);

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

// The parameters of one call of a user-defined function. While the call runs
// the function's top block hangs from the frame. The frame holds a reference
// to the function: rebinding its name while the call runs (in an argument or
// in the body) must not delete the running code.
struct call_frame : scope_link {
    // Frames of up to this many parameters keep them in the frame itself; a
    // frame's size bounds how deep a recursion can go, so this is small.
    static constexpr std::size_t inline_slots = 2;

    VELK_HOT_INLINE call_frame(closure& function, std::size_t slot_count)
        : scope_link(kind_t::frame), running(&function), slots(own_slots_) {
        ++function.shared_count;
        if (slot_count > inline_slots) {
            slots = static_cast<value*>(node_pool::allocate(slot_count * sizeof(value)));
            for (std::size_t i = 0; i < slot_count; ++i) new (&slots[i]) value();
            heap_count_ = slot_count;
        }
    }
    VELK_HOT_INLINE ~call_frame() {
        // A call left by an exception (out of memory, a host's sink) has
        // not put its function's block back.
        if (first_hanging) [[unlikely]]
            abandon();
        if (heap_count_) {
            for (std::size_t i = 0; i < heap_count_; ++i) slots[i].~value();
            node_pool::release(slots, heap_count_ * sizeof(value));
        }
        // Drops the frame's reference to the function.
        value::adopt_function(running);
    }

    // Hangs the function's top block from this frame, and this frame where
    // the block hung.
    VELK_HOT_INLINE void enter() {
        closure& function = *running;
        scope_link* where = function.top.parent;
        hang_from(where);
        if (where && where->kind == kind_t::frame) {
            auto* older = static_cast<call_frame*>(where);
            if (older->running == &function) run_head = older->run_head;
        }
        function.top.hang_from(this);
    }
    // Puts the function's block back where this frame hangs now.
    VELK_HOT_INLINE void leave() {
        running->top.hang_from(parent);
        hang_from(nullptr);
    }

    // Hangs what hangs from this frame where the frame hangs, and takes the
    // frame out of the chain.
    void abandon() {
        move_hanging_to(parent);
        hang_from(nullptr);
    }

    // A binding of this frame, or null.
    value* find(symbol name) const {
        const int slot = running->function_definition().frame_slot_of(name);
        return slot < 0 ? nullptr : &slots[slot];
    }

    closure* running;
    value* slots;
    std::size_t heap_count_ = 0;
    value own_slots_[inline_slots];
    // The oldest of the consecutive frames of this function that this one
    // continues (recursion): they all bind the same names, so a lookup that
    // misses this frame can go on from run_head's parent.
    call_frame* run_head = this;
};

// A copy of a function value with copies of its tables, hanging from `scope`.
value copy_function(const closure& original, scope_link& scope);

// A copy of a value, as a variable reference yields it: function values are
// copied with their tables, other values are immutable and shared.
inline value clone_value(const value& original, scope_link& scope) {
    return original.is_function() ? copy_function(*original.as_function(), scope) : original.share();
}

}  // namespace velk::core
