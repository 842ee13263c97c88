// velk node model, the lookup module's state: every cache a lookup keeps and
// the two epochs that invalidate them, with the list of the events that
// change what a cache may hold. The lookups themselves are in nodes/lookup.h;
// this header is separate only because function values (closure.h) and
// name sites (site.h) carry the caches' fields.
//
// Words used here and in nodes/lookup.h:
//   unit      the code of one function definition (or of the script): its
//             top block and every block nested in it, up to but not into
//             nested definitions. A unit's blocks are numbered from 0 (the
//             top) in the order they are written (token_body::unit_index);
//             a function value holds one table per block of its unit that
//             binds names and has run.
//   home      where a function value's top block hangs when no call of it
//             runs; during calls, the parent of the oldest frame of the run
//             of its calls.
//   empty copy  a function value none of whose slots a lookup arriving at
//             one of its blocks could find holds a value.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

namespace velk::core {

struct scope_link;

// A block that can bind a name, in the chain of those enclosing a name site
// (innermost first): the block's index among the blocks of its unit, the
// name's slot in that block's table, and the number of that slot among all
// the slots of the unit, under which the unit's top block keeps the next
// candidate of the chain (token_body::tables::next_candidate): the nearest
// block enclosing this one in the unit that assigns the name too.
// Load-bearing (memory linear in the script's size): a unit keeps one link
// a slot, shared by every site, so N nested blocks each assigning a name
// cost N links, where a list for each site cost N * (N + 1) / 2.
struct candidate {
    static constexpr std::uint32_t none = UINT32_MAX;
    std::uint32_t block = none;  // none: no candidate, the chain's end
    std::uint32_t slot = 0;
    std::uint32_t link = 0;
    bool exists() const { return block != none; }
};

// The two epochs. Each cache remembers the epoch it was filled in, and is
// used only while the epoch is unchanged. They are global (every
// interpreter and thread shares them): a bump elsewhere only invalidates
// more than it must, which is still exact.
//
// Load-bearing: these are the only events that can change a cached answer,
// and each bumps what it must:
//   1. a scope that an exit or skip cache has held as its answer
//      (scope_link::cached_as_answer, set as the cache is filled) is deleted
//      and what hung from it is hung from its parent
//      (scope_link::move_hanging_to, nodes/scope.cpp): note_scopes_rehung(),
//      both epochs. Any other scope deleted changes no cached answer: a
//      cached path that passes through it goes on from its parent to the
//      same answer (it was a scope of the unit, or an empty copy, that the
//      path crossed), and what hung from it is on no cached path otherwise;
//      so a recursion that replaces, at every level, a function value from
//      which something hangs keeps its caches. The root's destructor
//      unhangs what a host still holds without a bump: no lookup runs
//      through those values again (nodes/scope.cpp);
//   2. an empty slot of a block is filled (bind_variable, nodes/lookup.cpp):
//      note_slot_filled(), lookup_epoch only, since it can end a skip over
//      empty copies but changes no path; and only when a skip can have
//      passed over that block (may_be_skipped: something hangs from it, or
//      from a block written inside it, other than the function value being
//      bound, which was made for the assignment and has no lookup of its
//      own yet), so that a recursion filling a slot at every level keeps its
//      caches.
// Why nothing else matters (calls, copies, slots emptied or replaced) is
// written at the caches below and in docs/internals.md.
inline std::atomic<std::uint64_t> lookup_epoch{1};
inline std::atomic<std::uint64_t> rehang_epoch{1};

inline void note_scopes_rehung() {
    rehang_epoch.fetch_add(1, std::memory_order_relaxed);
    lookup_epoch.fetch_add(1, std::memory_order_relaxed);
}
inline void note_slot_filled() { lookup_epoch.fetch_add(1, std::memory_order_relaxed); }

// The caches a function value keeps for lookups passing through its scopes.
struct function_lookup_cache {
    // The first scope outward from the function's blocks that belongs to
    // another unit (unit_exit; a copy's is filled as it is made,
    // inherit_exit). Exact while rehang_epoch is unchanged: a call only puts
    // frames of the same unit between a block and its parent, which changes
    // no exit, and only a deleted scope changes one.
    scope_link* exit = nullptr;
    std::uint64_t exit_epoch = 0;
    // The first scope outward from the function's home that is not a block
    // of an empty copy of the same unit (skip_empty_copies). Exact while
    // lookup_epoch is unchanged: see event 2 above, and docs/internals.md
    // for why emptied slots and calls cannot make it wrong.
    scope_link* skip = nullptr;
    std::uint64_t skip_epoch = 0;
};

// The one-entry cache of a name site: the first candidate (and so the chain
// of them) found for the last block of another unit a lookup from the site
// went on into, the first one that can bind the name (past the exits of
// units that cannot). Keyed by that block's serial, unique for ever (a new
// block at a freed address cannot pass for the old one); exact with no
// epoch, since candidates depend only on the code.
struct site_lookup_cache {
    std::uint64_t block = 0;  // the block's serial, 0 for none
    candidate first;
};

}  // namespace velk::core
