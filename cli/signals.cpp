// velk command line: the disposition of SIGPIPE, the SIGINT handler, and the
// wait for input that Ctrl-C ends.
#include "cli/signals.h"

#include <sys/select.h>

#include <atomic>
#include <cerrno>
#include <csignal>

namespace velk {
namespace {

// Set by the handler, cleared by whoever acts on the Ctrl-C.
volatile std::sig_atomic_t ctrl_c_pressed = 0;
volatile std::sig_atomic_t run_in_progress = 0;
// Whether a Ctrl-C outside a run interrupts too (kept by the interpreter for
// its next run), rather than being left to the line reader.
volatile std::sig_atomic_t interrupt_outside_runs = 0;
// Set before the handler is installed; the handler may run on the thread of
// a run, which starts after that.
interpreter* interruptible = nullptr;

extern "C" void on_ctrl_c(int) {
    const int saved_errno = errno;
    ctrl_c_pressed = 1;
    if (run_in_progress || interrupt_outside_runs) interruptible->interrupt();
    errno = saved_errno;
}

}  // namespace

void end_on_closed_pipe() {
    signal(SIGPIPE, SIG_DFL);
    sigset_t pipe_only;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    pthread_sigmask(SIG_UNBLOCK, &pipe_only, nullptr);
}

interrupt_signal::interrupt_signal(interpreter& vm, mode how) : vm_(vm) {
    if (sigaction(SIGINT, nullptr, &previous_) != 0 || previous_.sa_handler == SIG_IGN) return;
    interruptible = &vm;
    ctrl_c_pressed = 0;
    run_in_progress = 0;
    interrupt_outside_runs = how == mode::script;
    struct sigaction action {};
    action.sa_handler = on_ctrl_c;
    sigemptyset(&action.sa_mask);
    // In a session, no SA_RESTART: a blocking wait returns EINTR.
    action.sa_flags = how == mode::script ? static_cast<int>(SA_RESETHAND | SA_RESTART) : 0;
    installed_ = sigaction(SIGINT, &action, nullptr) == 0;
}

interrupt_signal::~interrupt_signal() {
    if (!installed_) return;
    sigaction(SIGINT, &previous_, nullptr);
    interruptible = nullptr;
}

run_result interrupt_signal::run(std::string_view source, std::string_view name, std::uint32_t first_line) {
    ctrl_c_pressed = 0;
    run_in_progress = 1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    run_result result = vm_.run(source, name, first_line);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    run_in_progress = 0;
    const bool pressed = ctrl_c_pressed;
    ctrl_c_pressed = 0;
    if (pressed && result.stopped == stop_reason::none) {
        // The Ctrl-C came as the run was ending, too late to stop it; the
        // interpreter keeps such a request for its next run. An empty run
        // takes it now (and reports it), so that it cannot stop the next
        // input the moment that input starts.
        const run_result late = vm_.run("", name, first_line);
        if (late.stopped != stop_reason::none) {
            result.stopped = late.stopped;
            result.value_text.clear();
            result.diagnostics += late.diagnostics;
        }
    }
    return result;
}

interrupt_signal::wait_outcome interrupt_signal::wait_for_input(int descriptor) {
    // SIGINT is blocked from the check of the flag until pselect, which
    // unblocks it only while it waits: a Ctrl-C between the two cannot be
    // missed.
    sigset_t interrupt_only;
    sigemptyset(&interrupt_only);
    sigaddset(&interrupt_only, SIGINT);
    sigset_t previous_mask;
    pthread_sigmask(SIG_BLOCK, &interrupt_only, &previous_mask);
    sigset_t while_waiting = previous_mask;
    sigdelset(&while_waiting, SIGINT);

    wait_outcome outcome = wait_outcome::failed;
    for (;;) {
        if (ctrl_c_pressed) {
            ctrl_c_pressed = 0;
            outcome = wait_outcome::interrupted;
            break;
        }
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(descriptor, &readable);
        const int ready = pselect(descriptor + 1, &readable, nullptr, nullptr, nullptr, &while_waiting);
        if (ready > 0) {
            outcome = wait_outcome::readable;
            break;
        }
        if (ready < 0 && errno == EINTR) continue;  // the flag tells whether it was Ctrl-C
        break;
    }
    pthread_sigmask(SIG_SETMASK, &previous_mask, nullptr);
    return outcome;
}

}  // namespace velk
