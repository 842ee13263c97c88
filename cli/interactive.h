// velk command line: the interactive mode, `velk -i [FILE]`. It runs FILE
// if given, then reads inputs from standard input and runs each in the same
// interpreter, so that names bound by one input stay bound for the next.
#pragma once

#include <cstddef>

#include "cli/script_loader.h"
#include "velk/velk.h"

namespace velk {

struct interactive_settings {
    // The script to run before the first input, loaded by cli::load_script
    // as for every other mode (none when null).
    const cli::script* script = nullptr;
    // Diagnostics start with their place: "<stdin>:LINE:COLUMN: ".
    bool locate = false;
    // Each input, and each line read for it, is bounded by this many bytes
    // (cli::source_limit). Past the bound, and when memory runs out outside
    // a run, the session ends with "Fatal error: out of memory" and status 1.
    std::size_t input_limit = interpreter::default_memory_limit;
};

// Runs the session to the end of standard input; returns the exit status.
// When standard output is a terminal, the interpreter's output and
// diagnostics are pointed at the terminal, unbuffered, for good.
int run_interactive(velk::interpreter& vm, const interactive_settings& settings);

}  // namespace velk
