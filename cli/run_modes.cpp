// velk command line: running or checking a script.
#include "cli/run_modes.h"

#include <string_view>

#include "runtime/messages.h"

namespace velk::cli {

// Turns the outcome of a run, a check or a stopped load into output and an exit status. Stops take
// their status from exit_status in all three cases, so an interrupt gives 130 wherever it lands. A
// check that was not stopped bypasses it, because there a diagnostic gives 1 rather than 2.
int exit_status(const run_result& result, bool strict) {
    switch (result.stopped) {
    case stop_reason::stack_overflow:
    case stop_reason::out_of_memory: return 1;
    case stop_reason::interrupted: return 130;
    case stop_reason::time_limit: return 124;
    case stop_reason::none: break;
    }
    // Reached only when nothing stopped the run: a strict run interrupted after 3 diagnostics has
    // already returned 130, not 2.
    return strict && result.diagnostics > 0 ? 2 : 0;
}

int run_script(interrupt_signal& interrupts, console& streams, const script& loaded, bool strict) {
    const run_result result = interrupts.run(loaded.text, loaded.name);
    if (result.stopped == stop_reason::none) {
        streams.output().write(result.value_text);
        streams.output().write("\n");
    }
    return exit_status(result, strict);
}

int check_script(interrupt_signal& interrupts, const script& loaded) {
    const run_result result = interrupts.check(loaded.text, loaded.name);
    if (result.stopped != stop_reason::none) return exit_status(result, false);
    return result.diagnostics > 0 ? 1 : 0;
}

int report_stop(console& streams, stop_reason stopped) {
    std::string_view line;
    switch (stopped) {
    case stop_reason::stack_overflow: line = messages::stack_overflow; break;
    case stop_reason::interrupted: line = messages::interrupted; break;
    case stop_reason::out_of_memory: line = messages::out_of_memory; break;
    case stop_reason::time_limit: line = messages::time_limit_exceeded; break;
    case stop_reason::none: break;
    }
    streams.diagnostics().write(line);
    streams.diagnostics().flush();
    // The stop reason alone is enough here, since exit_status reads the diagnostics count only
    // when there was no stop.
    run_result result;
    result.stopped = stopped;
    return exit_status(result, false);
}

}  // namespace velk::cli
