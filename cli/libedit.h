// velk command line: libedit, loaded when an interactive session on a
// terminal first needs it. Linking it would load it, and the libraries it
// needs, into every run of velk, which costs a script about a millisecond.
//
// The reader uses libedit's own interface (histedit.h), not its readline
// emulation: the emulation keeps rl_line_buffer pointing into a conversion
// buffer that later keys reallocate once a line passes about 1,020 bytes,
// and then writes a zero through the stale pointer at every key (a 6,000-byte
// paste corrupted the heap).
#pragma once

#include <histedit.h>

namespace velk {

// The parts of libedit the line reader uses.
struct libedit {
    decltype(&::el_init) init;
    decltype(&::el_set) set;
    decltype(&::el_wset) wide_set;
    decltype(&::el_source) source;
    decltype(&::el_wgets) wide_gets;
    decltype(&::el_wline) wide_line;
    decltype(&::el_winsertstr) wide_insert;
    decltype(&::history_winit) history_init;
    decltype(&::history_w) history;

    // The library, loaded once; null when it cannot be loaded (velk then
    // reads lines without editing).
    static const libedit* load();
};

}  // namespace velk
