// velk command line: the dispositions of SIGPIPE and SIGINT.
#include "interpreter/signals.h"

#include <atomic>

namespace velk::cli {
namespace {

// A signal handler receives only the signal number, so the run to interrupt is passed through this
// global.
std::atomic<interpreter*> interrupt_target{nullptr};

extern "C" void interrupt_run(int) {
    if (interpreter* target = interrupt_target.load()) target->interrupt();
}

}  // namespace

void end_on_closed_pipe() {
    signal(SIGPIPE, SIG_DFL);
    sigset_t pipe_only;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    // Unblocked only after the default action is set, so a SIGPIPE already pending ends the
    // process here.
    pthread_sigmask(SIG_UNBLOCK, &pipe_only, nullptr);
}

interrupt_on_sigint::interrupt_on_sigint(interpreter& target) {
    if (sigaction(SIGINT, nullptr, &previous_) != 0 || previous_.sa_handler == SIG_IGN) return;
    // Stored before the handler is installed, so a SIGINT arriving at once finds its target.
    interrupt_target.store(&target);
    struct sigaction on_interrupt {};
    on_interrupt.sa_handler = interrupt_run;
    on_interrupt.sa_flags = SA_RESETHAND | SA_RESTART;
    sigemptyset(&on_interrupt.sa_mask);
    installed_ = sigaction(SIGINT, &on_interrupt, nullptr) == 0;
}

interrupt_on_sigint::~interrupt_on_sigint() {
    if (!installed_) return;
    // The old action returns first; the handler is never left installed with a null target.
    sigaction(SIGINT, &previous_, nullptr);
    interrupt_target.store(nullptr);
}

}  // namespace velk::cli
