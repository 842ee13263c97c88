// velk command line: the choice of a line reader.
#include "cli/line_reader.h"

#include <unistd.h>

#include "cli/plain_line_reader.h"
#ifdef VELK_HAVE_LIBEDIT
#include "cli/edit_line_reader.h"
#endif

namespace velk {

// The editing reader needs three things: libedit compiled in, editing asked for, and a successful
// load. Failing one falls through to the plain reader, which alone takes the line limit and
// terminal flag.
std::unique_ptr<line_reader> make_line_reader(interrupt_signal& signals, const line_reader_settings& settings) {
#ifdef VELK_HAVE_LIBEDIT
    if (settings.editing)
        if (const libedit* api = libedit::load())
            return std::make_unique<edit_line_reader>(signals, *api, settings.names);
#endif
    return std::make_unique<plain_line_reader>(signals, STDIN_FILENO, settings.line_limit, settings.from_terminal);
}

}  // namespace velk
