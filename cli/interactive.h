// velk command line: the interactive mode, `velk -i [FILE]`. It runs FILE
// if given, then reads inputs from standard input and runs each in the same
// interpreter, so that names bound by one input stay bound for the next.
#pragma once

#include "cli/script_loader.h"
#include "velk/velk.h"

namespace velk {

struct interactive_settings {
    // The script to run before the first input, loaded by cli::load_script
    // as for every other mode (none when null).
    const cli::script* script = nullptr;
    // Diagnostics start with their place: "<stdin>:LINE:COLUMN: ".
    bool locate = false;
};

// Runs the session to the end of standard input; returns the exit status.
// When standard output is a terminal, the interpreter's output and
// diagnostics are pointed at the terminal, unbuffered, for good.
int run_interactive(velk::interpreter& vm, const interactive_settings& settings);

}  // namespace velk
