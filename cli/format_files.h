// velk command line: velk --format, which writes scripts in the canonical
// layout (format/formatter.h) to standard output, rewrites them in place
// (-w), or lists those whose layout would change (-l).
#pragma once

#include "cli/command_line.h"
#include "interpreter/console.h"

namespace velk::cli {

// Formats the scripts the options name; returns the exit status: 1 if a
// script had syntax errors or could not be read or rewritten, or with -l if
// a file's layout would change; else 0.
int format_files(const options& given, console& streams);

}  // namespace velk::cli
