// velk command line: reading the script the options name.
#include "cli/script_loader.h"

#include <cstdint>
#include <utility>

#include "cli/source_file.h"

namespace velk::cli {

// Loads a script as text paired with the name its diagnostics use. load_script derives the bounds
// through source_limit, has the reader for the chosen source fill the text, and turns a failed
// read into a result without a script.
void blank_interpreter_line(std::string& text) {
    // "#!x\nprint" becomes "\nprint"; with no line feed, find returns npos and the whole text is
    // erased.
    if (text.starts_with("#!")) text.erase(0, text.find('\n'));
}

std::size_t source_limit(const options& given) {
    const std::size_t limit = given.memory_limit.value_or(interpreter::default_memory_limit);
    return limit == 0 ? SIZE_MAX : limit;
}

load_result load_script(const options& given, interrupt_signal& signals, const deadline& until) {
    const source_bounds bounds{source_limit(given), until};
    std::string text;
    std::string name;
    source_read outcome = source_read::unreadable;
    switch (given.source) {
    // Returns before the bounds and the blanking apply, so a "#!" here stays in the text.
    case source_kind::text: return {script{given.script, "<command line>"}};
    case source_kind::file:
        outcome = read_source_file(given.script.c_str(), signals, bounds, text);
        name = given.script;
        break;
    case source_kind::standard_input:
        outcome = read_standard_input(signals, bounds, text);
        name = "<stdin>";
        break;
    case source_kind::none: return {};
    }
    switch (outcome) {
    case source_read::done: break;
    // The stop reason stays none, which tells the caller this was not a stopped load.
    case source_read::unreadable: return {};
    case source_read::out_of_memory: return {std::nullopt, stop_reason::out_of_memory};
    case source_read::out_of_time: return {std::nullopt, stop_reason::time_limit};
    case source_read::interrupted: return {std::nullopt, stop_reason::interrupted};
    }
    blank_interpreter_line(text);
    return {script{std::move(text), std::move(name)}};
}

}  // namespace velk::cli
