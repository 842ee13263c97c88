// velk node model: the lookup module's outward walk, its exits and its skip
// over empty copies, binding, and (in the checked build) the plain rule
// every lookup is checked against.
#include "nodes/lookup.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "nodes/work_lists.h"
#include "runtime/stack_guard.h"

namespace velk::core {
namespace {

const token_body* unit_of(const scope_link& scope) {
    if (scope.kind == scope_link::kind_t::block) return static_cast<const block_instance&>(scope).owner->top.code;
    if (scope.kind == scope_link::kind_t::frame) return static_cast<const call_frame&>(scope).running->top.code;
    return nullptr;
}

// The first of the blocks from `block` up to the top of its unit (whose top
// block is `unit`) that can bind `name`; the others follow along its chain.
candidate first_candidate(const token_body* block, const token_body& unit, symbol name) {
    for (; block; block = block->enclosing) {
        const int slot = block->slot_of(name);
        if (slot >= 0) {
            const auto index = static_cast<std::uint32_t>(slot);
            return {block->unit_index, index, unit.extra->first_link[block->unit_index] + index};
        }
    }
    return {};
}

// `answer`, about to be stored in an exit or skip cache, marked so that its
// deletion invalidates the caches (scope_link::move_hanging_to).
scope_link* mark_answer(scope_link* answer) {
    if (answer) answer->cached_as_answer = true;
    return answer;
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
// Load-bearing: the cache is exact while lookup_epoch is unchanged; every
// event that could make a skipped scope hold a binding, or change the path,
// bumps it (nodes/lookup_cache.h; docs/internals.md says why).
scope_link* skip_by_cache(closure& function, scope_link* home) {
    const std::uint64_t epoch = lookup_epoch.load(std::memory_order_relaxed);
    if (function.lookups.skip_epoch == epoch) return function.lookups.skip;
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
        closure& owner = *block->owner;
        // Load-bearing (may_be_skipped): a skip may now depend on its slots.
        owner.skipped_over = true;
        if (owner.lookups.skip_epoch == epoch) {
            end = owner.lookups.skip;
            break;
        }
        end = home_of(owner);
    }
    function.lookups.skip = mark_answer(end);
    function.lookups.skip_epoch = epoch;
    for (scope_link* at = home; at != end;) {
        closure& owner = *static_cast<block_instance*>(at)->owner;
        if (owner.lookups.skip_epoch == epoch) break;
        owner.lookups.skip = end;
        owner.lookups.skip_epoch = epoch;
        at = home_of(owner);
    }
    return end;
}

#if VELK_CHECKED
// How far a plain walk goes before it gives a check up: it costs a step per
// scope (and per block whose table it reads), and a lookup from the bottom
// of a million-deep recursion, or of blocks nested as deep, would make a
// run quadratic. Answers nearer than that are all checked.
constexpr std::size_t plain_rule_reach = 256;

// The checked build recomputes the exits and skips by walking the parent
// links, without caches, and aborts when a cached answer differs: a stale
// cache is caught where it is used, before it can send a lookup through a
// deleted scope.

[[noreturn]] void shortcut_failed(const char* what, const scope_link* cached, const scope_link* plain) {
    std::fprintf(stderr, "velk: checked build: %s by the cache gives scope %p, the plain walk %p\n", what,
                 static_cast<const void*>(cached), static_cast<const void*>(plain));
    std::fflush(stderr);
    std::abort();
}

// home_of by the parent links: past every frame of the function's own calls.
const scope_link* plain_home(const closure& function) {
    const scope_link* at = function.top.parent;
    while (at && at->kind == scope_link::kind_t::frame && static_cast<const call_frame*>(at)->running == &function)
        at = at->parent;
    return at;
}

void check_skip(const scope_link* cached, const token_body* unit, const scope_link* home) {
    const scope_link* at = home;
    for (std::size_t steps = 0; const block_instance* block = empty_copy(at, unit); ++steps) {
        if (steps == plain_rule_reach) return;
        at = plain_home(*block->owner);
    }
    if (at != cached) shortcut_failed("the skip over empty copies", cached, at);
}

void check_exit(const scope_link* cached, const scope_link& from) {
    const token_body* unit = unit_of(from);
    const scope_link* at = &from;
    for (std::size_t steps = 0; at && unit_of(*at) == unit; ++steps) {
        if (steps == plain_rule_reach) return;
        at = at->kind == scope_link::kind_t::block ? static_cast<const block_instance*>(at)->owner->top.parent
                                                   : at->parent;
    }
    if (at != cached) shortcut_failed("the exit of a unit", cached, at);
}
#endif

scope_link* skip_empty_copies(closure& function, scope_link* home) {
    scope_link* end = skip_by_cache(function, home);
#if VELK_CHECKED
    if (!stack_guard::tripped()) check_skip(end, function.top.code, home);
#endif
    return end;
}

// exit_by_cache when `at` is not a block whose function's exit is cached.
[[gnu::noinline]] scope_link* exit_by_walk(scope_link& at, std::uint64_t epoch) {
    const token_body* unit = unit_of(at);
    work_lists* lists = work_lists::of_this_thread();
    if (!lists) throw std::bad_alloc();
    std::vector<closure*>& visited = lists->visited;
    visited.clear();
    scope_link* next = &at;
    // Walk outward through the scopes of `unit`, using and then filling the
    // cache of each function value met. Load-bearing: the cache is exact
    // while rehang_epoch is unchanged (nodes/lookup_cache.h).
    while (next && unit_of(*next) == unit) {
        closure* owner = nullptr;
        if (next->kind == scope_link::kind_t::block) {
            owner = static_cast<block_instance*>(next)->owner;
            if (owner->lookups.exit_epoch == epoch) {
                next = owner->lookups.exit;
                break;
            }
            visited.push_back(owner);
            next = owner->top.parent;
        } else {
            next = static_cast<call_frame*>(next)->run_head->parent;
        }
    }
    mark_answer(next);
    for (closure* owner : visited) {
        owner->lookups.exit = next;
        owner->lookups.exit_epoch = epoch;
    }
    return next;
}

// The exit of `at`'s unit (unit_exit). The walk is out of line, so that a
// cached exit, the common case, costs no more than its test.
inline scope_link* exit_by_cache(scope_link& at) {
    const std::uint64_t epoch = rehang_epoch.load(std::memory_order_relaxed);
    if (at.kind == scope_link::kind_t::block) {
        const closure& owner = *static_cast<block_instance&>(at).owner;
        if (owner.lookups.exit_epoch == epoch) return owner.lookups.exit;
    }
    return exit_by_walk(at, epoch);
}

// Whether something other than `fresh` hangs from `scope`.
bool hangs_besides(const scope_link& scope, const scope_link* fresh) {
    const scope_link* first = scope.first_hanging;
    return first && (first != fresh || first->next_hanging);
}

// Whether a skip over empty copies can have passed over a slot of `block`:
// it looks at the slots of a block on its path and of the blocks that block
// is written in (holds_any), and a block is on a path only while something
// hangs from it (a copy made there, or a frame of one's call) that a lookup
// has gone outward from. `fresh`, the top block of the function value being
// bound (made for this assignment, hanging from `block`), is not such a
// thing: nothing hangs from it and no lookup has started in it yet. A slot
// filled in a block that no such block is written in, or is, changes no
// cached skip, so the epoch need not move: a recursion that binds a name in
// a nested block at every level, or binds a function value at every level,
// then keeps its caches, and its lookups stay as cheap at any depth as at
// the first.
bool may_be_skipped(const block_instance& block, const scope_link* fresh) {
    const closure& owner = *block.owner;
    // Load-bearing: a skip looks only at the slots of function values it
    // has passed over, and no cached skip depends on the others' (a fill in
    // each of N nested blocks asked each time of all N blocks whether
    // something hung from them).
    if (!owner.skipped_over) return false;
    if (hangs_besides(block, fresh)) return true;
    if (!owner.nested) return false;
    const std::uint32_t count = owner.top.code->unit_size - 1;
    for (std::uint32_t i = 0; i < count; ++i) {
        const block_instance* other = owner.nested[i];
        if (!other || !hangs_besides(*other, fresh)) continue;
        for (const token_body* code = other->code; code; code = code->enclosing)
            if (code == block.code) return true;
    }
    return false;
}

}  // namespace

void inherit_exit(closure& copy) {
    scope_link* home = copy.top.parent;
    if (!home) return;
    const token_body* unit = copy.top.code;
    const std::uint64_t epoch = rehang_epoch.load(std::memory_order_relaxed);
    // The walk exit_by_cache would take from the copy's top: its home, and
    // on from there when the home belongs to the same code (a function
    // passed down its own recursion), which fills the caches on the way so
    // that the next copy's walk is one step.
    copy.lookups.exit = unit_of(*home) == unit ? exit_by_cache(*home) : mark_answer(home);
    copy.lookups.exit_epoch = epoch;
}

scope_link* unit_exit(scope_link& at) {
    scope_link* exit = exit_by_cache(at);
#if VELK_CHECKED
    check_exit(exit, at);
#endif
    return exit;
}

namespace {

// Shortcut 4 past a unit that cannot bind the name (a chain of copies of
// the caller, for a function passed down a recursion): from `outward`, a
// block of such a unit, the first block past its exit, when the site's
// cache holds that block's candidates and the first of them is bound. Null
// otherwise; the walk then does it all.
inline value* find_past_exit(scope_link* outward, const name_site& site) {
    if (!outward || outward->kind != scope_link::kind_t::block || !site.outer.first.exists()) return nullptr;
    auto* block = static_cast<block_instance*>(outward);
    // The site's cache holds this block's candidates only if it can bind
    // the name: then the walk answers from the cache at once.
    if (site.outer.block == block->code->serial || block->owner->top.code->unit_may_bind(site.name)) return nullptr;
    scope_link* exit = unit_exit(*block);
    if (!exit || exit->kind != scope_link::kind_t::block) return nullptr;
    auto* past = static_cast<block_instance*>(exit);
    if (site.outer.block != past->code->serial) return nullptr;
    const candidate& first = site.outer.first;
    block_instance* holder = past->owner->find_instance(first.block);
    return holder && holder->slots[first.slot] ? &holder->slots[first.slot] : nullptr;
}

}  // namespace

value* search_outward(scope_link* at, symbol name, const name_site* cache, root_scope& root) {
    if (cache)
        if (value* found = find_past_exit(at, *cache)) return found;
    bool fill_cache = true;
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
            candidate first;
            // The site's cache holds the first candidate of a block whose
            // unit can bind the name (it depends only on the code), so when
            // it is this block's, neither needs working out again: a chain of
            // copies of one function is met at every block of it.
            if (cache && cache->outer.block == block->code->serial) {
                first = cache->outer.first;
            } else if (!block->owner->top.code->unit_may_bind(name)) {
                // The site's cache then serves the first block past the
                // exit: a function passed down a recursion looks its
                // neighbours up through a chain of copies of its caller,
                // and the block past that chain is the same at every level.
                at = unit_exit(*block);
                break;
            } else {
                first = first_candidate(block->code, *block->owner->top.code, name);
                if (cache && fill_cache) cache->outer = {block->code->serial, first};
            }
            // The cache serves the first block met that can bind the name.
            fill_cache = false;
            closure& owner = *block->owner;
            // (A copy makes no instance of a block that held nothing.)
            if (value* slot = nearest_filled<false>(owner, first)) return slot;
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

namespace {

// The slot of `at` in `owner` if it holds a value (a copy makes no instance
// of a block that held nothing).
value* filled_slot(closure& owner, const candidate& at) {
    block_instance* instance = owner.find_instance(at.block);
    return instance && instance->slots[at.slot] ? &instance->slots[at.slot] : nullptr;
}

#if VELK_CHECKED
// The memo's answer from `from` recomputed by testing every candidate.
void check_memo(const value* found, closure& owner, const candidate& from) {
    const token_body& unit = *owner.top.code;
    const value* plain = nullptr;
    std::size_t steps = 0;
    for (const candidate* at = &unit.next_candidate(from); at->exists() && !plain; at = &unit.next_candidate(*at)) {
        if (++steps == plain_rule_reach) return;
        plain = filled_slot(owner, *at);
    }
    if (plain == found) return;
    std::fprintf(stderr, "velk: checked build: the memo of a chain of candidates gives slot %p, the plain walk %p\n",
                 static_cast<const void*>(found), static_cast<const void*>(plain));
    std::fflush(stderr);
    std::abort();
}
#endif

}  // namespace

value* nearest_filled_by_memo(closure& owner, const candidate& from) {
    const token_body& unit = *owner.top.code;
    if (!owner.nested) {
        // Not met: a chain this long starts in a nested block, whose
        // instance is in `nested`. Walked plainly all the same.
        for (const candidate* at = &unit.next_candidate(from); at->exists(); at = &unit.next_candidate(*at))
            if (value* slot = filled_slot(owner, *at)) return slot;
        return nullptr;
    }
    chain_memo* made = owner.chains();
    chain_memo& memo = made ? *made : owner.make_chains();
    // First the answer, then the same path again to write it at every link
    // walked (so that the next walk from any of them is one step); the path
    // is walked twice rather than kept, so that a lookup needs no memory but
    // the memo's. `last` is the link at which the first walk stopped.
    candidate answer;
    std::uint32_t outermost = candidate::none;
    std::uint32_t last = from.link;
    for (const candidate* at = &from;;) {
#ifdef VELK_FUZZING
        if (stack_guard::trip_if_exhausted()) return nullptr;
#endif
        last = at->link;
        if (const chain_memo::entry* known = memo.find(at->link); known && memo.valid(*known)) {
            answer = known->nearest;
            outermost = known->outermost;
            break;
        }
        const candidate& next = unit.next_candidate(*at);
        if (!next.exists()) {
            outermost = at->link;
            break;
        }
        if (filled_slot(owner, next)) {
            answer = next;
            break;
        }
        at = &next;
    }
    std::uint32_t stamp = 0;
    if (!answer.exists()) {
        // The first memo of a chain's end starts its count of fills.
        stamp = memo.insert(outermost).fills;
    }
    const candidate* previous = nullptr;
    for (const candidate* at = &from;; previous = at, at = &unit.next_candidate(*at)) {
        chain_memo::entry& entry = memo.insert(at->link);
        if (!answer.exists()) {
            // The walks that passed over the link with this stamp, and this
            // one if it did (all but its start).
            if (entry.nearest.exists() || entry.stamp != stamp) {
                entry.inward = {};
                entry.several_inward = false;
            }
            if (previous) {
                if (!entry.inward.exists() && !entry.several_inward)
                    entry.inward = *previous;
                else if (entry.inward.exists() && entry.inward.link != previous->link)
                    entry.several_inward = true;
            }
            entry.outermost = outermost;
            entry.stamp = stamp;
        }
        entry.nearest = answer;
        if (at->link == last) break;
    }
    value* found = answer.exists() ? filled_slot(owner, answer) : nullptr;
    // An answer that is a candidate holds a value for as long as the
    // function value lives (nodes/lookup_cache.h, chain_memo).
    VELK_ASSERT(!answer.exists() || found);
#if VELK_CHECKED
    if (!stack_guard::tripped()) check_memo(found, owner, from);
#endif
    return found;
}

namespace {

// Event 3 of nodes/lookup_cache.h: the slot numbered `link` of `owner`,
// whose memo is `memo`, is being filled.
void note_chain_filled(closure& owner, chain_memo& memo, std::uint32_t link) {
    const chain_memo::entry* filled = memo.find(link);
    if (!filled || filled->nearest.exists() || (!filled->inward.exists() && !filled->several_inward)) return;
    chain_memo::entry* outermost = memo.find(filled->outermost);
    if (!outermost || outermost->fills != filled->stamp) return;
    // Load-bearing: walks that all came from a slot filled since pass over
    // it in no memo still in use (nodes/lookup_cache.h, chain_memo).
    if (!filled->several_inward && filled_slot(owner, filled->inward)) return;
    ++outermost->fills;
}

}  // namespace

void bind_variable(block_instance& scope, const name_site& site, value copy, root_scope& root) {
    value* nearest = find_binding(scope, site, root);
    // The old value is deleted only once the new one is in place: it may own
    // the very scopes this assignment runs in.
    // Load-bearing (nodes/lookup_cache.h, chain_memo): a slot that holds a
    // value is given a value, never emptied.
    VELK_ASSERT(copy);
    if (nearest && *nearest) {
        *nearest = std::move(copy);
    } else {
        // Load-bearing (event 2 of nodes/lookup_cache.h): an empty slot of a
        // block is filled, and a skip over empty copies may have passed it.
        VELK_ASSERT(site.own_slot < scope.code->assigns.size() && scope.code->assigns[site.own_slot] == site.name);
        const scope_link* fresh = copy.is_function() ? &copy.as_function()->top : nullptr;
        // A function value bound is made for its assignment (a definition's
        // clone): nothing hangs from it yet.
        VELK_ASSERT(!fresh || (!fresh->first_hanging && !copy.as_function()->nested));
        if (may_be_skipped(scope, fresh)) note_slot_filled();
        // Load-bearing (event 3): memos of the chain that pass over the slot
        // end here now. The site's first candidate is its own slot.
        VELK_ASSERT(site.first_candidate.block == scope.code->unit_index && site.first_candidate.slot == site.own_slot);
        if (chain_memo* memo = scope.owner->chains()) note_chain_filled(*scope.owner, *memo, site.first_candidate.link);
        scope.slots[site.own_slot] = std::move(copy);
    }
}

#if VELK_CHECKED
namespace {

struct plain_answer {
    const value* slot = nullptr;
    bool decided = false;  // false: gave up past plain_rule_reach
};

// The binding of `name` in the tables of `block` and of the blocks it is
// written in, by looking at every slot. Each block looked at is a step
// taken from `steps`; `gave_up` is set when they run out (blocks nested
// deeper than the reach would make every check a walk of the nesting).
const value* find_in_blocks(const block_instance& block, symbol name, std::size_t& steps, bool& gave_up) {
    for (const token_body* code = block.code; code; code = code->enclosing) {
        if (steps-- == 0) {
            gave_up = true;
            return nullptr;
        }
        const block_instance* instance = block.owner->find_instance(code->unit_index);
        if (!instance) continue;
        for (std::size_t i = 0; i < code->assigns.size(); ++i)
            if (code->assigns[i] == name && instance->slots[i]) return &instance->slots[i];
    }
    return nullptr;
}

// The plain rule: scope by scope along the parent links, no cache, no
// shortcut.
plain_answer plain_lookup(block_instance& scope, symbol name, root_scope& root, std::size_t reach) {
    const scope_link* at = &scope;
    std::size_t blocks_left = reach;
    for (std::size_t steps = 0; at; ++steps) {
        if (steps == reach) return {};
        switch (at->kind) {
        case scope_link::kind_t::root: return {name < root.slots.size() ? &root.slots[name] : nullptr, true};
        case scope_link::kind_t::frame: {
            const auto* frame = static_cast<const call_frame*>(at);
            if (const value* bound = frame->find(name)) return {bound, true};
            at = frame->parent;
            break;
        }
        case scope_link::kind_t::block: {
            const auto* block = static_cast<const block_instance*>(at);
            bool gave_up = false;
            if (const value* bound = find_in_blocks(*block, name, blocks_left, gave_up)) return {bound, true};
            if (gave_up) return {};
            at = block->owner->top.parent;
            break;
        }
        }
    }
    return {nullptr, true};
}

// Where a slot is, seen from `scope`: its place on the chain, or not on it.
std::string describe(const value* slot, block_instance& scope, root_scope& root) {
    if (!slot) return "no binding";
    std::size_t position = 0;
    for (const scope_link* at = &scope; at; ++position) {
        if (at->kind == scope_link::kind_t::root) {
            if (slot >= root.slots.data() && slot < root.slots.data() + root.slots.size())
                return "the root's slot " + std::to_string(slot - root.slots.data()) + ", scope " +
                       std::to_string(position) + " outward";
            break;
        }
        if (at->kind == scope_link::kind_t::frame) {
            const auto* frame = static_cast<const call_frame*>(at);
            const std::size_t count = frame->running->function_definition().frame_names.size();
            if (slot >= frame->slots && slot < frame->slots + count)
                return "parameter " + std::to_string(slot - frame->slots) + " of a frame, scope " +
                       std::to_string(position) + " outward" + (*slot ? "" : " (holding nothing)");
            at = frame->parent;
            continue;
        }
        const auto* block = static_cast<const block_instance*>(at);
        for (const token_body* code = block->code; code; code = code->enclosing) {
            const block_instance* instance = block->owner->find_instance(code->unit_index);
            if (instance && slot >= instance->slots && slot < instance->slots + code->assigns.size())
                return "slot " + std::to_string(slot - instance->slots) + " of block " +
                       std::to_string(code->unit_index) + " of a function value, scope " + std::to_string(position) +
                       " outward" + (*slot ? "" : " (holding nothing)");
        }
        at = block->owner->top.parent;
    }
    return "a slot that is not on the chain of scopes";
}

}  // namespace

void check_lookup(const value* found, block_instance& scope, symbol name, root_scope& root) {
    // A guard tripped under fuzzing ends a walk early, with no answer.
    if (stack_guard::tripped()) return;
    const plain_answer plain = plain_lookup(scope, name, root, plain_rule_reach);
    if (!plain.decided || plain.slot == found) return;
    const std::string line = "velk: checked build: the lookup of '" + root.symbols.name(name) + "' found " +
                             describe(found, scope, root) + "; the plain rule finds " +
                             describe(plain.slot, scope, root) + "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    std::abort();
}
#endif

}  // namespace velk::core
