// velk command line: what signals do to the program. A pipe closed by its
// reader ends velk by SIGPIPE, as it ends any filter; Ctrl-C during a run
// asks the interpreter to stop (a second one ends the program).
#pragma once

#include <signal.h>

#include "velk/velk.h"

namespace velk::cli {

// SIGPIPE back to its default action, and not blocked, whatever the parent
// left: writing to a closed pipe then ends the process.
void end_on_closed_pipe();

// For its lifetime, SIGINT interrupts `target`'s run (unless SIGINT was
// ignored when velk started, as for a background job). The first SIGINT
// restores the default action, so a second one ends the program.
class interrupt_on_sigint {
public:
    explicit interrupt_on_sigint(interpreter& target);
    ~interrupt_on_sigint();
    interrupt_on_sigint(const interrupt_on_sigint&) = delete;
    interrupt_on_sigint& operator=(const interrupt_on_sigint&) = delete;

private:
    bool installed_ = false;
    struct sigaction previous_ {};
};

}  // namespace velk::cli
