// velk command line: running a script, or only checking it, and the exit
// status each outcome gives.
#pragma once

#include "cli/script_loader.h"
#include "cli/signals.h"
#include "interpreter/console.h"
#include "velk/velk.h"

namespace velk::cli {

// Runs the script and prints its value line; returns the exit status.
// Ctrl-C reaches the run through `interrupts`, in its script mode.
int run_script(interrupt_signal& interrupts, console& streams, const script& loaded, bool strict);
// Parses the script only; 1 if it reported anything, 0 if not, and the
// status of an interrupt when Ctrl-C stopped it.
int check_script(interrupt_signal& interrupts, const script& loaded);
// 1 after a stack overflow or running out of memory, 124 past the time
// limit, 130 after an interrupt; otherwise 2 when strict and the run wrote a
// diagnostic, else 0.
int exit_status(const run_result& result, bool strict);
// What a stop before any run writes (loading stopped: `stopped` is not
// none): the fatal line a run stopped so writes, to the diagnostics; returns
// the exit status such a run gets.
int report_stop(console& streams, stop_reason stopped);

}  // namespace velk::cli
