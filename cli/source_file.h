// velk command line: reading a script whole, from a file or standard input.
// Regular files, pipes and character devices are read to their end; a
// directory or an unreadable path is a failure.
#pragma once

#include <optional>
#include <string>

namespace velk {

std::optional<std::string> read_source_file(const char* path);
// Standard input, read to its end.
std::optional<std::string> read_standard_input();

}  // namespace velk
