// velk run-time machinery: a place in a source text, which nodes keep so that
// diagnostics can say where a fault is.
#pragma once

#include <cstdint>

namespace velk {

// Line and column in bytes, both from 1. Line 0 means the place is unknown.
struct source_position {
    std::uint32_t line = 0;
    std::uint32_t column = 0;
};

}  // namespace velk
