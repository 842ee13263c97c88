// velk formatter: writes layout pieces in the canonical layout.
#pragma once

#include <string>

#include "format/layout_tree.h"

namespace velk::format {

// The lines of the layout run to at most this many bytes where they can.
inline constexpr std::size_t line_width = 100;
inline constexpr std::size_t indent_width = 4;
// Load-bearing (formatting is linear in the text): blocks and argument lists
// nested deeper than this many levels are indented as deep as this one, or a
// script of deeply nested blocks would grow with the square of its depth.
inline constexpr std::size_t deepest_indent = 40 * indent_width;

// Appends the script's statements, one line feed after each, to `out`.
void write_script(const piece& script, std::string& out);

}  // namespace velk::format
