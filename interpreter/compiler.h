// velk interpreter: the compiler of function bodies into their compiled form
// (nodes/compiled_form.h), run once a definition, before its first frame is
// made.
#pragma once

#include <cstdint>

#include "nodes/composite_tokens.h"

namespace velk::core {

// Compiles the body of `definition` (a body with a part the compiled form
// does not run stays without one), and returns the number of slots of its
// call frames from now on.
std::uint32_t prepare_calls(const token_fndef& definition);

// The number of slots of a new frame of `definition` for a walked call.
// Load-bearing (a function called once costs no compiling: a script that
// defines many and calls each once loads as fast as walked): the first such
// call has only its parameters' slots and walks the body, the second
// prepares it. A body runs compiled only in a frame with all its registers
// (has_registers).
inline std::uint32_t frame_slots_of(const token_fndef& definition) {
    if (!definition.calls_prepared) [[unlikely]] {
        if (definition.called_before) return prepare_calls(definition);
        definition.called_before = true;
        return static_cast<std::uint32_t>(definition.frame_names.size());
    }
    return definition.frame_slot_count;
}

// Whether a frame of `slot_count` slots can run the compiled body of its
// prepared definition: it was made with the registers.
inline bool has_registers(const token_fndef& definition, std::size_t slot_count) {
    return slot_count == definition.frame_slot_count;
}

}  // namespace velk::core
