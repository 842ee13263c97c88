// velk command line: the texts the program prints about itself: the usage
// line after a wrong command line, the help and the version.
#pragma once

#include <string>
#include <string_view>

namespace velk::cli {

// "Usage: PROGRAM file.vlk" and a line feed.
std::string usage_line(std::string_view program);
// The options, for --help.
std::string help_text(std::string_view program);
// "velk X.Y.Z" and a line feed, for --version.
std::string version_line();

}  // namespace velk::cli
