// velk command line: the script the options name, read whole, with the name
// its diagnostics give it: the path as given, "<stdin>" or "<command line>".
// Loading is bounded as a run is: the memory limit bounds the bytes read,
// the time limit the wait for them, and Ctrl-C ends it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "cli/command_line.h"
#include "cli/signals.h"
#include "velk/velk.h"

namespace velk::cli {

struct script {
    std::string text;
    std::string name;
};

struct load_result {
    // The script; none when it cannot be read, or when loading stopped.
    std::optional<script> loaded;
    // Why loading stopped before the end of the script, as a run stops:
    // out_of_memory (more bytes than the memory limit, or no memory left),
    // time_limit (`until` passed) or interrupted (Ctrl-C). None when the
    // script was loaded or cannot be read.
    stop_reason stopped = stop_reason::none;
};

// The most bytes a source may hold under the options: the memory limit
// (the interpreter's default when none is given), or no bound for 0.
std::size_t source_limit(const options& given);

// The script of a file, standard input or -e; no script when the file or
// standard input cannot be read (or the options name no script). A first
// line starting with "#!" in a file or standard input is blanked. Every mode
// reads its script through this, -i's file included. Waits for input end
// at `until` and at Ctrl-C (through `signals`).
load_result load_script(const options& given, interrupt_signal& signals, const deadline& until);

// Removes the bytes of a first line that starts with "#!", keeping its line
// feed, so that the lines after it keep their numbers.
void blank_interpreter_line(std::string& text);

}  // namespace velk::cli
