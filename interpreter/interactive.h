// velk command line: interactive mode (-i). Runs the script the options name,
// if any (read with load_script, interpreter/script_loader.h: main has not
// read it), then reads statements and runs them. The interpreter comes with
// its output and diagnostics on the program's console and its locations as
// --locate asks; what signals do meanwhile is left to this function. Returns
// the program's exit status.
#pragma once

#include "interpreter/command_line.h"
#include "velk/velk.h"

namespace velk::cli {

int run_interactive(velk::interpreter& vm, const options& o);

}  // namespace velk::cli
