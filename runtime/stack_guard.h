// velk run-time machinery: the guard against running out of native stack.
// Evaluation, the one operation that recurses, compares the current stack
// position with a per-thread limit; parsing and resolving ask the same check
// once a token or node, as the check for interrupts and limits. Once the limit is passed
// the guard trips: the limit is raised above every address, so from then on
// each check fails at once and the whole run unwinds by ordinary returns,
// giving back all it holds, without printing anything more. Another thread
// (or a signal handler) stops a run the same way, by moving the limit of
// the run's thread: the check that guards the stack then costs nothing more.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "runtime/hot_path.h"

namespace velk::stack_guard {

// Told when the guard of its thread trips, on that thread, before anything
// unwinds: the run's last chance to see what was running (its backtrace).
class trip_observer {
public:
    virtual void guard_tripped() noexcept = 0;

protected:
    ~trip_observer() = default;
};

struct thread_state {
    // Lowest stack address guarded code may reach; null when unguarded.
    // Atomic because stop() writes it from elsewhere; a relaxed load is a
    // plain load.
    std::atomic<const char*> limit{nullptr};
    bool tripped = false;
    // The limit the stack's reserve sets; `limit` is at or above it.
    const char* reserve_limit = nullptr;
    // Whether the guard tripped at the bound the memory limit sets (see
    // bound_by_memory), not at the reserve's limit.
    bool stopped_by_memory = false;
    // Told once when the guard trips; null for none.
    trip_observer* observer = nullptr;
#ifdef VELK_FUZZING
    // Fuzzing builds also bound the number of steps, so that a runaway
    // script (exponential but shallow) ends quickly.
    long steps_left = 200'000;
#endif
};
// constinit: no dynamic initialisation, so reaching it costs no check.
extern thread_local constinit thread_state state;

// Trips the guard (a stop from the run itself: the frame stack at its maximum, a budget).
bool trip();
// Trips the guard from the stack check at `position`, noting whether the
// limit passed was the one the memory budget set (stopped_by_memory).
bool trip_at_stack_check(const char* position);

inline const char* const above_every_address = reinterpret_cast<const char*>(UINTPTR_MAX);

// The limit of the calling thread, for a stopper to hold on to while the
// thread runs guarded code.
inline std::atomic<const char*>& limit_of_this_thread() { return state.limit; }
// Makes the thread whose limit this is trip at its next check. Safe from any
// thread and from a signal handler.
inline void stop(std::atomic<const char*>& limit) noexcept {
    limit.store(above_every_address, std::memory_order_relaxed);
}

// The current stack position, read without forcing a frame pointer.
inline const char* current_position() {
#if defined(__x86_64__)
    const char* position;
    asm volatile("mov %%rsp, %0" : "=r"(position));
    return position;
#elif defined(__aarch64__)
    const char* position;
    asm volatile("mov %0, sp" : "=r"(position));
    return position;
#else
    return static_cast<const char*>(__builtin_frame_address(0));
#endif
}

// Trips the guard when the stack is exhausted, and returns true when it is
// tripped (now or earlier in this run): the caller must return at once.
VELK_HOT_INLINE inline bool trip_if_exhausted() {
#ifdef VELK_FUZZING
    if (--state.steps_left < 0) return trip();
#endif
    const char* position = current_position();
    return position < state.limit.load(std::memory_order_relaxed) && trip_at_stack_check(position);
}

inline bool tripped() { return state.tripped; }

// Load-bearing (the memory limit counts the stack in use): lets guarded
// code of the calling thread use at most `bytes` of stack below `top` (what
// the run's memory budget has left), or down to the reserve's limit if that
// is nearer. Called whenever the budget changes; never undoes a stop.
void bound_by_memory(const char* top, std::size_t bytes) noexcept;
// Whether the guard tripped at that bound: the run is out of memory, not of
// stack.
inline bool stopped_by_memory() { return state.stopped_by_memory; }

// Guards the calling thread for the lifetime of this object: code may use the
// stack down to `reserve` bytes above `lowest_address`.
class scope {
public:
    scope(const char* lowest_address, std::size_t reserve);
    // Guards the calling thread with a limit read from its own stack.
    scope();
    ~scope();
    scope(const scope&) = delete;
    scope& operator=(const scope&) = delete;

private:
    const char* previous_limit_;
    bool previous_tripped_;
    const char* previous_reserve_limit_ = state.reserve_limit;
    bool previous_stopped_by_memory_ = state.stopped_by_memory;
#ifdef VELK_FUZZING
    long previous_steps_;
#endif
};

}  // namespace velk::stack_guard
