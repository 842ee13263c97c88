// velk command line: what signals do to the program. A pipe closed by its
// reader ends velk by SIGPIPE, as it ends any filter; Ctrl-C (SIGINT) stops
// a run, both when velk runs a script and in an interactive session. The
// handler only sets flags and calls interpreter::interrupt(), which is safe
// in a signal handler.
#pragma once

#include <signal.h>

#include <cstdint>
#include <string_view>

#include "velk/velk.h"

namespace velk {

// SIGPIPE back to its default action, and not blocked, whatever the parent
// left: writing to a closed pipe then ends the process.
void end_on_closed_pipe();

class interrupt_signal {
public:
    enum class mode {
        // Running a script: the first Ctrl-C stops the run and restores the
        // default action, so a second one ends the program.
        script,
        // An interactive session: while a run is in progress, Ctrl-C stops
        // it; otherwise it is kept for the line reader, which abandons the
        // line being typed. The handler stays, and is installed without
        // SA_RESTART, so that a wait for input ends when Ctrl-C is pressed.
        session,
    };
    // Installs the handler, unless SIGINT was ignored when velk started (a
    // background job of a shell without job control): then it stays
    // ignored. One at a time.
    interrupt_signal(interpreter& vm, mode how);
    // Puts back the handler that was there before.
    ~interrupt_signal();
    interrupt_signal(const interrupt_signal&) = delete;
    interrupt_signal& operator=(const interrupt_signal&) = delete;

    // Runs a text in the interpreter; Ctrl-C stops the run with "Fatal
    // error: interrupted".
    run_result run(std::string_view source, std::string_view name, std::uint32_t first_line = 1);

    enum class wait_outcome { readable, interrupted, failed };
    // Waits until `descriptor` has something to read or Ctrl-C is pressed.
    // A Ctrl-C pressed outside a run since the last wait counts too, and is
    // used up by this one.
    wait_outcome wait_for_input(int descriptor);

private:
    interpreter& vm_;
    bool installed_ = false;
    struct sigaction previous_ {};
};

}  // namespace velk
