// velk command line: the one reader of every input the program reads whole
// (a script to run, check or format, from a file or standard input, and the
// history file of a session), within bounds. Regular files, pipes, FIFOs
// and character devices are read to their end; a directory or an unreadable
// path is a failure. Nothing blocks outside a wait that Ctrl-C and the
// deadline end: a file is opened without blocking (a FIFO with no writer
// yet) and each read waits first. An input past the bound, or one the
// system has no memory for, is out_of_memory (the text grows only through
// runtime/bounded_text.h), which the callers report as a run out of memory
// is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "cli/signals.h"

namespace velk {

// How a read ended.
enum class source_read {
    done,           // the text is whole
    unreadable,     // it cannot be opened, is a directory, or a read failed
    out_of_memory,  // longer than the bound, or memory ran out
    out_of_time,    // the deadline passed
    interrupted,    // Ctrl-C
};

struct source_bounds {
    // A text longer than this is refused (out_of_memory) before it is held whole.
    std::size_t most_bytes = SIZE_MAX;
    deadline until;
};

// Reads the file at `path`, or standard input, into `text`, waiting for
// input through `signals` (so that Ctrl-C ends a wait). When unreadable,
// `reason` (if given) gets the system's reason, an errno value.
source_read read_source_file(const char* path, interrupt_signal& signals, const source_bounds& bounds,
                             std::string& text, int* reason = nullptr);
source_read read_standard_input(interrupt_signal& signals, const source_bounds& bounds, std::string& text,
                                int* reason = nullptr);
// Reads the regular file open at `descriptor` from its start, without
// waiting (a regular file is always ready) and without a deadline.
source_read read_regular_file(int descriptor, std::size_t most_bytes, std::string& text);

}  // namespace velk
