// velk command line: libedit, loaded when an interactive session on a
// terminal first needs it. Linking it would load it, and the libraries it
// needs, into every run of velk, which costs a script about a millisecond.
#pragma once

#include <cstdio>

#include <editline/readline.h>

namespace velk {

// The parts of libedit's readline interface the line reader uses.
struct libedit {
    decltype(&::rl_initialize) initialize;
    decltype(&::using_history) using_history;
    decltype(&::clear_history) clear_history;
    decltype(&::add_history) add_history;
    decltype(&::rl_bind_key) bind_key;
    decltype(&::rl_insert) insert;
    decltype(&::rl_callback_handler_install) callback_handler_install;
    decltype(&::rl_callback_handler_remove) callback_handler_remove;
    decltype(&::rl_callback_read_char) callback_read_char;
    decltype(&::rl_readline_name) readline_name;
    decltype(&::rl_catch_signals) catch_signals;
    decltype(&::rl_getc_function) getc_function;
    decltype(&::rl_end) end;

    // The library, loaded once; null when it cannot be loaded (velk then
    // reads lines without editing).
    static const libedit* load();
};

}  // namespace velk
