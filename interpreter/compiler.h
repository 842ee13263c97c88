// velk interpreter: the compiler of function bodies into their compiled form
// (nodes/compiled_form.h), run once a definition, before its first frame is
// made.
#pragma once

#include <cstdint>

#include "nodes/composite_tokens.h"

namespace velk::core {

// Compiles the body of `definition` if it has not been (a body with a part
// the compiled form does not run stays without one), and returns the number
// of slots of its call frames.
std::uint32_t prepare_calls(const token_fndef& definition);

inline std::uint32_t frame_slots_of(const token_fndef& definition) {
    if (!definition.calls_prepared) [[unlikely]]
        return prepare_calls(definition);
    return definition.frame_slot_count;
}

}  // namespace velk::core
