// velk formatter: rewrites a script in the one canonical layout (docs/language.md,
// "Layout"). Formatting reads the script and never runs it; a script with
// syntax errors is not formatted, its diagnostics come back instead.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velk::format {

// One syntax error of the script, at its place: line and column in bytes,
// both from 1 (line 0: no place, as for a stack overflow while reading).
struct syntax_diagnostic {
    std::uint32_t line = 0;
    std::uint32_t column = 0;
    // The diagnostic line without its place and without its line feed, as
    // velk writes it: "Syntax error: unterminated string literal".
    std::string message;
};

struct format_result {
    // Whether the script was formatted (it has no syntax errors).
    bool formatted = false;
    // The formatted script when `formatted`; empty otherwise.
    std::string text;
    // The syntax errors when not `formatted`, in the order of the text.
    std::vector<syntax_diagnostic> diagnostics;
    // The same diagnostics as `velk --check` writes them, one line each with
    // its line feed, placed as "NAME:LINE:COLUMN: " with the name given.
    std::string diagnostic_text;
};

// Formats `source`; `name` names the script in `diagnostic_text`. Safe to
// call from any thread, several at a time.
format_result format_script(std::string_view source, std::string_view name);

}  // namespace velk::format
