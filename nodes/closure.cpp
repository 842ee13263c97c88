// velk node model: function values and their tables: making, copying and
// deleting them.
#include "nodes/closure.h"

#include <new>
#include <type_traits>

#include "nodes/work_lists.h"
#include "runtime/stack_guard.h"

namespace velk::core {

static_assert(std::is_base_of_v<counted, closure>, "a value finds a closure's count at its start");
static_assert(sizeof(void*) != 8 || sizeof(closure) <= 120, "see closure::is_function");

closure::closure(node_ptr code_node, const token_body& top_block, const token_fndef* definition_node)
    : is_function(definition_node != nullptr), code(std::move(code_node)), top(top_block, *this) {}

closure::~closure() {
    if (!nested) return;
    const std::uint32_t count = top.code->unit_size - 1;
    for (std::uint32_t i = 0; i < count; ++i) delete nested[i];
    node_pool::release(nested, count * sizeof(block_instance*));
}

block_instance& closure::make_nested(const token_body& block) {
    if (!nested) {
        const std::uint32_t count = top.code->unit_size - 1;
        nested = static_cast<block_instance**>(node_pool::allocate(count * sizeof(block_instance*)));
        for (std::uint32_t i = 0; i < count; ++i) nested[i] = nullptr;
    }
    // A nested block always runs inside the block it was written in, so it
    // needs no parent link: lookups go from the function's top block on.
    auto* made = new block_instance(block, *this);
    nested[block.unit_index - 1] = made;
    return *made;
}

value make_closure(node_ptr code, const token_body& top_block, const token_fndef* definition, scope_link& scope) {
    auto* function = new closure(std::move(code), top_block, definition);
    function->shared_count = 1;
    function->top.hang_from(&scope);
    return value::adopt_function(function);
}

namespace {

// Copies the bindings of one block; function values bound in it hang from
// the copy of the block.
void copy_bindings(const block_instance& from, block_instance& to) {
    for (std::size_t i = 0; i < from.code->assigns.size(); ++i)
        if (from.slots[i]) to.slots[i] = clone_value(from.slots[i], to);
}

}  // namespace

value copy_function(const closure& original, scope_link& scope) {
    if (stack_guard::trip_if_exhausted()) return value();
    value result = make_closure(node_ptr::share(*original.code), *original.top.code, original.definition(), scope);
    closure* copy = result.as_function();
    copy_bindings(original.top, copy->top);
    if (original.nested) {
        // Blocks are numbered in the order they are written, so a block's
        // enclosing block is copied before it.
        for (std::uint32_t i = 0; i + 1 < original.top.code->unit_size; ++i) {
            const block_instance* from = original.nested[i];
            if (from) copy_bindings(*from, copy->make_nested(*from->code));
        }
    }
    return result;
}

namespace {

void destroy_function(closure* function) noexcept {
    auto delete_one = [](closure* next) {
        // Load-bearing (no link ever reaches a deleted scope): the function
        // is not running (a running call holds it), so its top block hangs
        // from a scope that outlives it, and what hangs from any of its
        // blocks is hung there.
        scope_link* heir = next->top.parent;
        next->top.move_hanging_to(heir);
        if (next->nested)
            for (std::uint32_t i = 0; i + 1 < next->top.code->unit_size; ++i)
                if (next->nested[i]) next->nested[i]->move_hanging_to(heir);
        delete next;
    };
    work_lists* lists = work_lists::of_this_thread();
    if (!lists) {  // no memory even for the lists: delete recursively
        delete_one(function);
        return;
    }
    std::vector<closure*>& pending = lists->dead_functions;
    if (lists->draining_functions) {
        // When memory is too short for the work list to grow, the function
        // is deleted at once, recursively.
        try {
            pending.push_back(function);
        } catch (const std::bad_alloc&) {
            delete_one(function);
        }
        return;
    }
    lists->draining_functions = true;
    for (closure* next = function;;) {
        delete_one(next);
        if (pending.empty()) break;
        next = pending.back();
        pending.pop_back();
    }
    lists->draining_functions = false;
}

}  // namespace

void value::destroy(value_word word) noexcept {
    if ((word & tag_mask) == tag_node)
        dispose_node(reinterpret_cast<CVelkToken*>(static_cast<std::uintptr_t>(word)));
    else
        destroy_function(reinterpret_cast<closure*>(static_cast<std::uintptr_t>(word & ~tag_mask)));
}

}  // namespace velk::core
