// velk node model: function values and their tables: making, copying and
// deleting them.
#include "nodes/closure.h"

#include <new>
#include <type_traits>

#include "nodes/lookup.h"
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
    delete chains();
    node_pool::release(nested, (count + 1) * sizeof(block_instance*));
}

block_instance& closure::make_nested(const token_body& block) {
    if (!nested) {
        const std::uint32_t count = top.code->unit_size - 1;
        nested = static_cast<block_instance**>(node_pool::allocate((count + 1) * sizeof(block_instance*)));
        for (std::uint32_t i = 0; i <= count; ++i) nested[i] = nullptr;  // and no chains() yet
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

// The copy of `original`, with no bindings yet, hanging from `scope`.
value empty_copy(const closure& original, scope_link& scope) {
    return make_closure(node_ptr::share(*original.code), *original.top.code, original.definition(), scope);
}

// The instance of block `index` of `function`, if it has run.
const block_instance* instance_of(const closure& function, std::uint32_t index) {
    if (index == 0) return &function.top;
    return function.nested ? function.nested[index - 1] : nullptr;
}

// What the slots of a function value's blocks hold, at most: how much a copy
// of it must do.
enum class held : std::uint8_t { nothing, values, functions };

held most_held(const block_instance& block, held most) {
    const std::size_t count = block.code->assigns.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (block.slots[i].is_function()) return held::functions;
        if (block.slots[i]) most = held::values;
    }
    return most;
}

held most_held(const closure& function) {
    if (!function.nested && function.top.code->assigns.empty()) return held::nothing;  // no tables
    held most = most_held(function.top, held::nothing);
    if (!function.nested || most == held::functions) return most;
    const std::uint32_t count = function.top.code->unit_size - 1;
    for (std::uint32_t i = 0; i < count && most != held::functions; ++i)
        if (function.nested[i]) most = most_held(*function.nested[i], most);
    return most;
}

// The bindings of `from` shared into `to` (none is a function value).
void share_slots(const block_instance& from, block_instance& to) {
    const std::size_t count = from.code->assigns.size();
    for (std::size_t i = 0; i < count; ++i)
        if (from.slots[i]) to.slots[i] = from.slots[i].share();
}

// A copy of `original`, whose slots hold no function value, hanging from
// `scope`: every value is shared, so no copy waits on a work list. A nested
// block's instance that holds nothing is not made: the copy makes it again
// the first time it runs the block, which no lookup can tell from an
// instance copied empty.
value flat_copy(const closure& original, scope_link& scope, held most) {
    value result = empty_copy(original, scope);
    if (most == held::nothing) return result;
    closure& copy = *result.as_function();
    share_slots(original.top, copy.top);
    if (!original.nested) return result;
    const std::uint32_t count = original.top.code->unit_size - 1;
    for (std::uint32_t i = 0; i < count; ++i) {
        const block_instance* from = original.nested[i];
        if (from && most_held(*from, held::nothing) != held::nothing) share_slots(*from, copy.make_nested(*from->code));
    }
    return result;
}

// Copies the bindings of each block; a function value bound in one is copied
// in turn, hanging from the copy of its block. A function value's tables can
// hold function values nested as deep as memory allows, so the copies in
// progress wait on a work list instead of the native stack; each is finished
// before the one that holds it goes on, as a recursive copy would.
void copy_tables(const closure& original, closure& copy) {
    work_lists* lists = work_lists::of_this_thread();
    node_pool::vector<function_copy> own;  // only when there is no memory for the thread's lists
    node_pool::vector<function_copy>& pending = lists ? lists->copies : own;
    // Nothing else runs during a copy, but one left by an exception (out of
    // memory) may have left entries behind.
    pending.clear();
    pending.push_back({&original, &copy, 0, 0});
    while (!pending.empty()) {
        function_copy& next = pending.back();
        const closure& from_function = *next.original;
        const block_instance* from = instance_of(from_function, next.block);
        if (!from || next.slot >= from->code->assigns.size()) {
            // Blocks are numbered in the order they are written, so a
            // block's enclosing block is copied before it.
            if (!from_function.nested || ++next.block >= from_function.top.code->unit_size) {
                pending.pop_back();
            } else {
                next.slot = 0;
                if (const block_instance* nested = instance_of(from_function, next.block))
                    next.copy->make_nested(*nested->code);
            }
            continue;
        }
        const value& bound = from->slots[next.slot];
        block_instance& to = next.block == 0 ? next.copy->top : next.copy->instance(next.block);
        const std::uint32_t slot = next.slot++;
        if (!bound) continue;
        if (!bound.is_function()) {
            to.slots[slot] = bound.share();
            continue;
        }
        const closure& inner = *bound.as_function();
        to.slots[slot] = empty_copy(inner, to);
        pending.push_back({&inner, to.slots[slot].as_function(), 0, 0});  // `next` is not used after this
    }
}

}  // namespace

value copy_function(const closure& original, scope_link& scope) {
    value result;
    // The commonest copies, a function passed as an argument whose blocks
    // hold nothing, or only values that are not functions, take no work
    // list.
    if (const held most = most_held(original); most != held::functions) {
        result = flat_copy(original, scope, most);
    } else {
        result = empty_copy(original, scope);
        copy_tables(original, *result.as_function());
    }
    inherit_exit(*result.as_function());
    return result;
}

namespace {

void delete_one(closure* function) noexcept {
    // Load-bearing (no link ever reaches a deleted scope): the function is
    // not running (a running call holds it), so its top block hangs from a
    // scope that outlives it, and what hangs from any of its blocks is hung
    // there.
    scope_link* heir = function->top.parent;
    if (function->top.first_hanging) function->top.move_hanging_to(heir);
    if (function->nested)
        for (std::uint32_t i = 0; i + 1 < function->top.code->unit_size; ++i)
            if (function->nested[i]) function->nested[i]->move_hanging_to(heir);
    delete function;
}

// Deletes `function` and every function value only its tables hold.
void destroy_now(closure* function, work_lists& lists) noexcept {
    node_pool::vector<closure*>& pending = lists.dead_functions;
    if (lists.draining_functions) {
        // When memory is too short for the work list to grow, the function
        // is deleted at once, recursively.
        try {
            pending.push_back(function);
        } catch (const std::bad_alloc&) {
            delete_one(function);
        }
        return;
    }
    lists.draining_functions = true;
    for (closure* next = function;;) {
        delete_one(next);
        if (pending.empty()) break;
        next = pending.back();
        pending.pop_back();
    }
    lists.draining_functions = false;
}

// Whether a scope hangs from a block of `function`.
bool has_hanging(const closure& function) {
    if (function.top.first_hanging) return true;
    if (!function.nested) return false;
    for (std::uint32_t i = 0; i + 1 < function.top.code->unit_size; ++i)
        if (function.nested[i] && function.nested[i]->first_hanging) return true;
    return false;
}

void destroy_function(closure* function) noexcept {
    // A function without tables holds no other function value, so deleting
    // it deletes no other: it needs no work list. (Deleted at once rather
    // than after the function whose table held it, it hangs what hung from
    // it on the same scopes, which is all a deletion does that a lookup
    // could see.)
    // (A top block has slots exactly when it binds names: asked of the
    // instance, the test reads nothing of the code.)
    if (!function->nested && !function->top.slots) {
        delete_one(function);
        return;
    }
    work_lists* lists = work_lists::of_this_thread();
    if (!lists) {  // no memory even for the lists: delete recursively
        delete_one(function);
        return;
    }
    // Load-bearing (a stopping run unwinds in time linear in what it
    // holds): while a run stops, its levels let go of their function values
    // innermost first, and each deletion hangs what hangs from the value one
    // level further out: the helpers the last levels bound in an outer
    // table would move once a level. Deleted after the run, outermost first,
    // each value has only the next level's to rehang. Until then each stays
    // whole where it hangs; the stopping run binds and calls nothing, and
    // what it still looks up starts in scopes older than the values it lets
    // go of. Deleting them in any order hangs everything from its nearest
    // living scope, so what is left is the same.
    if (lists->deferring_functions && stack_guard::tripped() && !lists->draining_functions && has_hanging(*function)) {
        try {
            lists->deferred_functions.push_back(function);
            return;
        } catch (const std::bad_alloc&) {
            // Deleted at once.
        }
    }
    destroy_now(function, *lists);
}

}  // namespace

deletions_after_stop::deletions_after_stop() noexcept {
    if (work_lists* lists = work_lists::of_this_thread()) {
        previous_ = lists->deferring_functions;
        lists->deferring_functions = true;
    }
}

deletions_after_stop::~deletions_after_stop() {
    work_lists* lists = work_lists::of_this_thread();
    if (!lists) return;
    node_pool::vector<closure*>& deferred = lists->deferred_functions;
    while (!deferred.empty()) {
        closure* next = deferred.back();
        deferred.pop_back();
        destroy_now(next, *lists);
    }
    node_pool::vector<closure*>().swap(deferred);  // a deep run's list is long
    lists->deferring_functions = previous_;
}

void value::destroy(value_word word) noexcept {
    if ((word & tag_mask) == tag_node)
        dispose_node(reinterpret_cast<CVelkToken*>(static_cast<std::uintptr_t>(word)));
    else
        destroy_function(reinterpret_cast<closure*>(static_cast<std::uintptr_t>(word & ~tag_mask)));
}

}  // namespace velk::core
