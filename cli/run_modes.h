// velk command line: running a script, or only checking it, and the exit
// status each outcome gives.
#pragma once

#include "cli/script_loader.h"
#include "interpreter/console.h"
#include "velk/velk.h"

namespace velk::cli {

// Runs the script and prints its value line; returns the exit status.
int run_script(interpreter& vm, console& streams, const script& loaded, bool strict);
// Parses the script only; 1 if it reported anything, 0 if not.
int check_script(interpreter& vm, const script& loaded);
// 1 after a stack overflow or running out of memory, 124 past the time
// limit, 130 after an interrupt; otherwise 2 when strict and the run wrote a
// diagnostic, else 0.
int exit_status(const run_result& result, bool strict);

}  // namespace velk::cli
