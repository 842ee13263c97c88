// velk interpreter: reading a script file whole. Regular files, pipes and
// character devices are read to their end; a directory or an unreadable
// path is a failure.
#pragma once

#include <optional>
#include <string>

namespace velk {

std::optional<std::string> read_source_file(const char* path);

}  // namespace velk
