// velk command line: the libedit line reader. It drives libedit's readline
// callback interface from its own wait for input, so that Ctrl-C ends the
// wait (interrupt_signal) and the line being typed is dropped cleanly:
// libedit's own signal handling is turned off, and libedit reads a byte
// only when one is there. The terminal is in libedit's editing mode only
// while a line is read; a run sees it as the session found it.
#include "cli/edit_line_reader.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "cli/input_session.h"
#include "cli/signals.h"

namespace velk {
namespace {

// What the callbacks found, for read_line (the interface has no user data).
struct line_state {
    bool finished = false;  // a line, or the end of input, has been read
    bool ended = false;     // the end of input
    std::string text;
};
line_state current;
const libedit* loaded = nullptr;
unsigned char end_of_file_key = 4;  // Ctrl-D, unless the terminal says otherwise

void take_line(char* text) {
    current.finished = true;
    if (text) {
        current.text = text;
        std::free(text);
    } else {
        current.ended = true;
    }
}

// libedit's reads. Ctrl-D on an empty line is the end of input, taken here
// so that libedit does not draw it. A read cut short by Ctrl-C (in the
// middle of a key sequence) gives libedit nothing; the wait that follows
// sees the Ctrl-C.
int read_byte(FILE*) {
    unsigned char byte = 0;
    const ssize_t count = ::read(STDIN_FILENO, &byte, 1);
    if (count < 0 && errno == EINTR) return EOF;
    if (count != 1) {
        current.finished = current.ended = true;
        return EOF;
    }
    if (byte == end_of_file_key && *loaded->end == 0) {
        current.finished = current.ended = true;
        return EOF;
    }
    return byte;
}

}  // namespace

edit_line_reader::edit_line_reader(interrupt_signal& signals, const libedit& api) : signals_(signals), edit_(api) {
    loaded = &api;
    termios modes;
    if (tcgetattr(STDIN_FILENO, &modes) == 0 && modes.c_cc[VEOF] != _POSIX_VDISABLE) end_of_file_key = modes.c_cc[VEOF];
    *edit_.readline_name = "velk";  // for the "velk:" lines of ~/.editrc
    *edit_.catch_signals = 0;
    *edit_.getc_function = read_byte;
    edit_.initialize();
    edit_.using_history();
    // A tab is a blank of the language, not a request to complete a file name.
    edit_.bind_key('\t', edit_.insert);
}

edit_line_reader::~edit_line_reader() { edit_.clear_history(); }

read_outcome edit_line_reader::read_line(std::string_view prompt, std::string& line) {
    current = line_state{};
    const std::string prompt_text(prompt);
    std::fflush(stdout);
    // libedit updates rl_end after each key; until the first, it still
    // holds the length of the previous line.
    *edit_.end = 0;
    edit_.callback_handler_install(prompt_text.c_str(), take_line);
    bool interrupted = false;
    while (!current.finished) {
        const interrupt_signal::wait_outcome waited = signals_.wait_for_input(STDIN_FILENO);
        if (waited == interrupt_signal::wait_outcome::interrupted) {
            interrupted = true;
            break;
        }
        if (waited == interrupt_signal::wait_outcome::failed) {
            current.ended = true;
            break;
        }
        edit_.callback_read_char();
    }
    // Leaves editing mode; the next install starts an empty line.
    edit_.callback_handler_remove();
    if (interrupted) {
        // In editing mode the terminal does not echo the key.
        std::fputs("^C\n", stdout);
        std::fflush(stdout);
        return read_outcome::interrupted;
    }
    if (current.ended) return read_outcome::end;
    line = std::move(current.text);
    if (!is_blank_line(line)) edit_.add_history(line.c_str());
    return read_outcome::line;
}

}  // namespace velk
