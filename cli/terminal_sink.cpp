// velk command line: unbuffered writes to a terminal.
#include "cli/terminal_sink.h"

#include "interpreter/console.h"

namespace velk {

// A closed terminal: the text is dropped.
void terminal_sink::write(std::string_view text) { (void)write_all(descriptor_, text); }

}  // namespace velk
