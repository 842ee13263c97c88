// velk node model: name_site, what the resolver knows about a name written in
// the code (a reference, a callee or an assignment target): its symbol, and
// which blocks of its own unit could ever bind it.
#pragma once

#include <cstdint>

#include "nodes/lookup_cache.h"
#include "nodes/symbols.h"

namespace velk::core {

struct name_site {
    symbol name = 0;
    // The innermost of the blocks enclosing the site, up to the top of its
    // unit, that assign the name; the others follow along its chain
    // (nodes/lookup_cache.h), innermost first. No other block of the unit
    // can hold a binding of it, so a lookup tries only these.
    candidate first_candidate;
    // An assignment's slot for its target in its own block.
    std::uint32_t own_slot = 0;
    // In a function: the name's slot in the function's call frames, or -1.
    std::int32_t frame_slot = -1;
    // frame_slot, when no block of the unit enclosing the site assigns the
    // name (no candidates): the binding is then always the running call's
    // parameter, found with no other test. Otherwise -1.
    std::int32_t parameter_slot = -1;
    // Filled by lookups; see nodes/lookup_cache.h.
    mutable site_lookup_cache outer;
};

}  // namespace velk::core
