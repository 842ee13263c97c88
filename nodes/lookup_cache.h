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

#include "runtime/node_pool.h"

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
//      caches; it is asked only in a function value a skip has passed over
//      (closure::skipped_over), since no skip looks at another's slots;
//   3. an empty slot of a block is filled while a memo of its function's
//      chains of candidates says that the chain outward from a link below
//      it is empty (note_chain_filled, from bind_variable): the count of
//      that chain's fills moves, and with it every such memo of the chain.
// Why nothing else matters (calls, copies, slots emptied or replaced) is
// written at the caches below and in docs/internals.md.
inline std::atomic<std::uint64_t> lookup_epoch{1};
inline std::atomic<std::uint64_t> rehang_epoch{1};

inline void note_scopes_rehung() {
    rehang_epoch.fetch_add(1, std::memory_order_relaxed);
    lookup_epoch.fetch_add(1, std::memory_order_relaxed);
}
inline void note_slot_filled() { lookup_epoch.fetch_add(1, std::memory_order_relaxed); }

// A function value's memo of its chains of candidates, for the chains too
// long to walk one by one at every lookup (N nested blocks that each assign
// `x`: a walk of each chain was N * (N + 1) / 2 steps). For a link of the
// unit (candidate::link), the nearest candidate outward from it whose slot
// holds a value, or none: every candidate outward from it is empty. Made the
// first time a walk of the function's chains goes past its first few
// candidates; copies start without one (closure::chains: it is kept after
// the instances of the nested blocks, since a chain that long starts in
// one). Open addressing by link, over the pool, so that it grows with the
// links walked, not with the unit.
//
// Load-bearing, why the memo is exact (docs/internals.md says more):
//   - a slot of a living function value that holds a value keeps one
//     (assignments replace values by values; the only slots emptied are
//     the script's top block's, as the script ends and no code of it runs
//     again), so an answer that is a candidate holding a value stays right:
//     a slot between the link and it could be filled only by an assignment
//     that found nothing on its own chain, which runs through that one;
//   - an answer of none is right while no candidate outward from the link
//     is filled, and a slot is filled only when every candidate outward
//     from it is empty: so every such answer of the chain is stamped with
//     the count of its fills (kept at the chain's outermost link), and a
//     fill moves the count (event 3, note_chain_filled in nodes/lookup.cpp)
//     only when a memo still in use can pass over the slot filled. Every
//     memo of none made since the count last moved was made by a walk that
//     wrote the same stamp at every link outward from its start, with the
//     link it came from; so a slot whose stamp is older, or that was only a
//     walk's start, is passed over by no memo in use, and neither is one
//     all of whose walks came from a slot that holds a value by now (that
//     slot was filled after them, and its fill moved the count if a memo
//     in use passed over it). N nested blocks each assigning `x` after
//     their inner block fill their slots from the innermost out, and the
//     count does not move at each level.
struct chain_memo {
    // How many candidates a lookup tests one by one before it asks the memo.
    static constexpr unsigned direct_steps = 8;

    struct entry {
        std::uint32_t link = candidate::none;       // the key; none: a free entry
        std::uint32_t outermost = candidate::none;  // the chain's outermost link, once a walk has met it
        std::uint32_t stamp = 0;                    // an answer of none: the chain's count of fills when made
        std::uint32_t fills = 0;                    // at a chain's outermost link: the count of the chain's fills
        candidate nearest;                          // the answer; none: every candidate outward is empty
        // An answer of none: the link just inward of this one on the path of
        // the walks that passed over it with this stamp, if they all came
        // the same way (several_inward otherwise); none if no walk passed
        // over it (it was only a walk's start).
        candidate inward;
        bool several_inward = false;
    };

    entry* find(std::uint32_t link) {
        if (entries.empty()) return nullptr;
        const std::size_t mask = entries.size() - 1;
        for (std::size_t at = spread(link) & mask;; at = (at + 1) & mask) {
            if (entries[at].link == link) return &entries[at];
            if (entries[at].link == candidate::none) return nullptr;
        }
    }
    const entry* find(std::uint32_t link) const { return const_cast<chain_memo*>(this)->find(link); }

    // The entry of `link`, made (empty) if there is none. Entries move when
    // the table grows: a pointer to one lasts until the next insert.
    entry& insert(std::uint32_t link) {
        if (entry* found = find(link)) return *found;
        if ((used + 1) * 2 > entries.size()) grow();
        const std::size_t mask = entries.size() - 1;
        std::size_t at = spread(link) & mask;
        while (entries[at].link != candidate::none) at = (at + 1) & mask;
        ++used;
        entries[at].link = link;
        return entries[at];
    }

    // Whether the answer at `at` may be used.
    bool valid(const entry& at) const {
        if (at.nearest.exists()) return true;
        const entry* outermost = find(at.outermost);
        return outermost && outermost->fills == at.stamp;
    }

private:
    static std::size_t spread(std::uint32_t link) {
        return static_cast<std::size_t>((std::uint64_t{link} * 0x9E3779B97F4A7C15ull) >> 32);
    }
    void grow() {
        node_pool::vector<entry> old(entries.empty() ? 16 : entries.size() * 2);
        old.swap(entries);
        used = 0;
        for (const entry& moved : old)
            if (moved.link != candidate::none) insert(moved.link) = moved;
    }

    node_pool::vector<entry> entries;  // a power of two in size, at most half used
    std::size_t used = 0;
};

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
