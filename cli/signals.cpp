// velk command line: the disposition of SIGPIPE, the SIGINT handler, and the
// wait for input that Ctrl-C, or a deadline, ends.
#include "cli/signals.h"

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <ctime>
#include <limits>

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

deadline deadline::after(double seconds) {
    deadline until;
    if (seconds > 0 && seconds < std::numeric_limits<double>::infinity()) {
        until.start_ = std::chrono::steady_clock::now();
        until.seconds_ = seconds;
    }
    return until;
}

double deadline::seconds_left() const {
    if (!is_set()) return std::numeric_limits<double>::infinity();
    const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    return spent < seconds_ ? seconds_ - spent : 0;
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

template <typename Work>
bool interrupt_signal::while_running(Work work) {
    ctrl_c_pressed = 0;
    run_in_progress = 1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    work();
    std::atomic_signal_fence(std::memory_order_seq_cst);
    run_in_progress = 0;
    const bool pressed = ctrl_c_pressed;
    ctrl_c_pressed = 0;
    return pressed;
}

run_result interrupt_signal::run(std::string_view source, std::string_view name, std::uint32_t first_line) {
    run_result result;
    const bool pressed = while_running([&] { result = vm_.run(source, name, first_line); });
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

run_result interrupt_signal::check(std::string_view source, std::string_view name) {
    run_result result;
    // A Ctrl-C since the last wait (in script mode, where the interpreter
    // has its request and stops the check at once) counts too.
    const bool pressed_before = ctrl_c_pressed && interrupt_outside_runs;
    const bool pressed = while_running([&] { result.diagnostics = vm_.check(source, name); });
    if (pressed_before || pressed) {
        // Either the Ctrl-C stopped the check, which wrote its fatal line, or
        // it came as the check was ending, too late to stop it: then the
        // interpreter keeps the request, and an empty check takes it and
        // writes the line, as for a run. A check that wrote nothing at all
        // was not stopped. (One that lands in the instant between the
        // check's last look at the request and its end is dropped by the
        // interpreter, as for a run; after syntax errors, the status is
        // still that of an interrupt.)
        const std::size_t late = vm_.check("", name);
        result.diagnostics += late;
        if (result.diagnostics > 0) result.stopped = stop_reason::interrupted;
    }
    return result;
}

interrupt_signal::wait_outcome interrupt_signal::wait_for_input(int descriptor, const deadline& until) {
    // SIGINT is blocked from the check of the flag until ppoll, which
    // unblocks it only while it waits: a Ctrl-C between the two cannot be
    // missed.
    sigset_t interrupt_only;
    sigemptyset(&interrupt_only);
    sigaddset(&interrupt_only, SIGINT);
    sigset_t previous_mask;
    pthread_sigmask(SIG_BLOCK, &interrupt_only, &previous_mask);
    sigset_t while_waiting = previous_mask;
    sigdelset(&while_waiting, SIGINT);

    // A wait longer than this is cut into several.
    constexpr double longest_wait = 1e6;
    wait_outcome outcome = wait_outcome::failed;
    for (;;) {
        if (ctrl_c_pressed) {
            ctrl_c_pressed = 0;
            outcome = wait_outcome::interrupted;
            break;
        }
        const double left = until.seconds_left();
        if (left <= 0) {
            outcome = wait_outcome::timed_out;
            break;
        }
        timespec timeout{};
        if (left < longest_wait) {
            const double whole = std::floor(left);
            timeout.tv_sec = static_cast<std::time_t>(whole);
            timeout.tv_nsec = std::min(static_cast<long>(std::ceil((left - whole) * 1e9)), 999'999'999L);
        } else {
            timeout.tv_sec = static_cast<std::time_t>(longest_wait);
        }
        pollfd watched{descriptor, POLLIN, 0};
        const int ready = ppoll(&watched, 1, until.is_set() ? &timeout : nullptr, &while_waiting);
        if (ready > 0) {
            outcome = watched.revents & POLLNVAL ? wait_outcome::failed : wait_outcome::readable;
            break;
        }
        // Past the timeout, the deadline may still be a little ahead; after
        // a signal, the flag tells whether it was Ctrl-C.
        if (ready == 0 || errno == EINTR) continue;
        break;
    }
    pthread_sigmask(SIG_SETMASK, &previous_mask, nullptr);
    return outcome;
}

}  // namespace velk
