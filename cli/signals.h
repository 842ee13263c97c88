// velk command line: what signals do to the program. A pipe closed by its
// reader ends velk by SIGPIPE, as it ends any filter; Ctrl-C (SIGINT) stops
// a run, a check and the loading of a script, both when velk runs a script
// and in an interactive session. The handler only sets flags and calls
// interpreter::interrupt(), which is safe in a signal handler.
#pragma once

#include <signal.h>

#include <chrono>
#include <cstdint>
#include <string_view>

#include "velk/velk.h"

namespace velk {

// SIGPIPE back to its default action, and not blocked, whatever the parent
// left: writing to a closed pipe then ends the process.
void end_on_closed_pipe();

// The moment a wait must end by, or none. Kept as a start and a length in
// seconds, so that a length too large for the clock's arithmetic is simply
// a long one.
class deadline {
public:
    // None: a wait may last for ever.
    deadline() = default;
    // `seconds` from now; none for a length that is not positive and finite
    // (0 is a time limit's "none").
    static deadline after(double seconds);
    bool is_set() const { return seconds_ > 0; }
    // The seconds left, 0 once passed; infinity when none is set.
    double seconds_left() const;

private:
    std::chrono::steady_clock::time_point start_;
    double seconds_ = 0;
};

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
    // Checks a text (interpreter::check); Ctrl-C stops the check with "Fatal
    // error: interrupted". The result has no value text; `stopped` is
    // interrupted after such a Ctrl-C, and `diagnostics` counts the lines the
    // check wrote, the fatal line included.
    run_result check(std::string_view source, std::string_view name);

    enum class wait_outcome { readable, interrupted, timed_out, failed };
    // Waits until `descriptor` has something to read (or its end, or an
    // error, for read(2) to tell), Ctrl-C is pressed or `until` passes. A
    // Ctrl-C pressed outside a run since the last wait counts too, and is
    // used up by this one.
    wait_outcome wait_for_input(int descriptor, const deadline& until = {});

private:
    // Runs `work` (a run or a check of the interpreter) as a run in
    // progress; returns whether Ctrl-C was pressed during it.
    template <typename Work>
    bool while_running(Work work);

    interpreter& vm_;
    bool installed_ = false;
    struct sigaction previous_ {};
};

}  // namespace velk
