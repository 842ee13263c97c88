// velk command line: Ctrl-C in an interactive session. While a run is in
// progress, SIGINT interrupts it; otherwise it is kept for the line reader,
// which abandons the line being typed. The handler only sets flags and calls
// interpreter::interrupt(), which is safe in a signal handler.
#pragma once

#include <signal.h>

#include <cstdint>
#include <string_view>

#include "velk/velk.h"

namespace velk {

class interrupt_signal {
public:
    // Installs the handler, without SA_RESTART, so that a wait for input
    // ends when Ctrl-C is pressed. When SIGINT was ignored (a background job
    // of a shell without job control), it stays ignored. One at a time.
    explicit interrupt_signal(interpreter& vm);
    // Puts back the handler that was there before.
    ~interrupt_signal();
    interrupt_signal(const interrupt_signal&) = delete;
    interrupt_signal& operator=(const interrupt_signal&) = delete;

    // Runs a text in the interpreter; Ctrl-C stops the run with "Fatal
    // error: interrupted".
    run_result run(std::string_view source, std::string_view name, std::uint32_t first_line);

    enum class wait_outcome { readable, interrupted, failed };
    // Waits until `descriptor` has something to read or Ctrl-C is pressed.
    // A Ctrl-C pressed outside a run since the last wait counts too, and is
    // used up by this one.
    wait_outcome wait_for_input(int descriptor);

private:
    interpreter& vm_;
    struct sigaction previous_ {};
};

}  // namespace velk
