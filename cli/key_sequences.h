// velk command line: the sequences that arrow, function and editing keys
// send, dropped from a line read from a terminal without line editing. The
// terminal passes them on as bytes ("ESC [ A" for Up); kept, their "[" would
// open a bracket and leave the session waiting for its "]".
#pragma once

#include <string>

namespace velk {

// Removes from `line` every escape sequence a key sends: ESC "[" with its
// parameter and intermediate bytes and a final byte (Up, Delete, F5...),
// ESC "O" and one byte (F1 to F4, and arrows in the terminal's application
// mode), and ESC and the byte after it otherwise (Alt and a key). A lone ESC
// at the end goes too.
void drop_key_sequences(std::string& line);

}  // namespace velk
