// velk command line: the script the options name, read whole, with the name
// its diagnostics give it: the path as given, "<stdin>" or "<command line>".
#pragma once

#include <optional>
#include <string>

#include "cli/command_line.h"

namespace velk::cli {

struct script {
    std::string text;
    std::string name;
};

// The script of a file, standard input or -e; no script when the file or
// standard input cannot be read (or the options name no script). A first
// line starting with "#!" in a file or standard input is blanked. Every mode
// reads its script through this, -i's file included.
std::optional<script> load_script(const options& given);

// Removes the bytes of a first line that starts with "#!", keeping its line
// feed, so that the lines after it keep their numbers.
void blank_interpreter_line(std::string& text);

}  // namespace velk::cli
