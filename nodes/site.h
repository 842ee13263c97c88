// velk node model: name_site, what the resolver knows about a name written in
// the code (a reference, a callee or an assignment target): its symbol, and
// which blocks of its own function (or of the script) could ever bind it.
#pragma once

#include <cstdint>
#include <vector>

#include "nodes/symbols.h"

namespace velk::core {

// A binding place in a block: the block's index among the blocks of its
// function (or script), and the slot of the name in that block's table.
struct slot_address {
    std::uint32_t block;
    std::uint32_t slot;
};

struct name_site {
    symbol name = 0;
    // The blocks enclosing the site, up to the top of its function, that
    // assign the name, innermost first. No other block of the function can
    // hold a binding of it, so a lookup tries only these.
    std::vector<slot_address> candidates;
    // An assignment's slot for its target in its own block.
    std::uint32_t own_slot = 0;
    // In a function: the name's slot in the function's call frames, or -1.
    std::int32_t frame_slot = -1;

    // The candidates last computed for a scope of another function that a
    // lookup from here went on into (a one-entry cache keyed by that scope's
    // block, which is exact because candidates depend only on the code).
    mutable std::uint64_t outer_block = 0;  // the block's serial
    mutable std::vector<slot_address> outer_candidates;
};

}  // namespace velk::core
