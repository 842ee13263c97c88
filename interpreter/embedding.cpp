// velk interpreter: the embedding interface over CVelkInterpreter. Each run
// happens on a large stack; running out of it, or an interrupt, stops the
// run cleanly with a fatal line.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "interpreter/console.h"
#include "interpreter/interpreter.h"
#include "interpreter/value_access.h"
#include "nodes/closure.h"
#include "nodes/value_text.h"
#include "parser/names.h"
#include "runtime/bounded_text.h"
#include "runtime/large_stack.h"
#include "runtime/messages.h"
#include "runtime/node_pool.h"
#include "runtime/stack_guard.h"
#include "velk/velk.h"

namespace velk {

struct interpreter::state {
    console standard_streams;
    std::size_t stack_reserve = default_stack_reserve;
    // Any thread may set these at any time; a run reads each once, at its
    // start.
    std::atomic<std::size_t> memory_limit{default_memory_limit};
    std::atomic<double> time_limit{0};
    bool locations = false;
    velk::core::CVelkInterpreter core{standard_streams.output(), standard_streams.diagnostics()};
    // Read and written only by the interpreter's user (see `user`).
    bool running = false;

    // The thread that uses the interpreter (interpreter::claim): the one in
    // a call on it, run() included; none while no thread uses it. A run's own
    // thread acts for it (see acting_for). Load-bearing: a call from another
    // thread is refused before it reads or writes anything else here, so
    // this is all that two threads ever share but the atomics around it.
    std::atomic<std::thread::id> user{};

    // interrupt() and the running thread meet here. A request is kept
    // until a run ends, so that one made just before a run starts is not
    // lost. While a run is in progress, `running_limit` is its thread's
    // stack limit; the thread waits for every interrupt() that may have read
    // it before it ends, so the limit is never written after its thread is
    // gone.
    std::atomic<bool> interrupt_requested{false};
    std::atomic<std::atomic<const char*>*> running_limit{nullptr};
    std::atomic<int> interrupts_in_flight{0};
    std::atomic<bool> out_of_time{false};
};

namespace {

// The threads a run's own thread acts for: the one that started the run,
// which waits for it to end, and those that one acts for in turn (a run
// started by a host function of another interpreter's run). A host
// function's calls are thereby its run's caller's. Trivially destructible:
// no thread_local object with a destructor is used on a run's thread.
struct acting_for {
    std::thread::id thread;
    const acting_for* outer;
};
thread_local constinit const acting_for* this_thread_acts_for = nullptr;

// Whether the calling thread, `self`, is `user` or acts for it.
bool is_or_acts_for(std::thread::id self, std::thread::id user) {
    if (user == self) return true;
    for (const acting_for* link = this_thread_acts_for; link; link = link->outer)
        if (link->thread == user) return true;
    return false;
}

// Binds `bound` to `name` in the root scope. As in bind_variable, the old
// value is deleted only once the new one is in place.
void bind_in_root(core::root_scope& root, std::string_view name, core::value bound) {
    const core::symbol id = root.symbols.intern(name);
    root.grow();
    root.slots[id] = std::move(bound);
}

// Refuses a name that no script could reach. Load-bearing: the symbol
// table takes any bytes, and a binding under such a name would be lost to
// scripts without a word.
void check_name(std::string_view name, const char* entry) {
    if (!core::is_script_name(name)) throw std::invalid_argument(messages::unwritable_name(entry));
}

// Reads into `text` the whole of the file at `path`, or its first
// `most_bytes` bytes when it is longer: a run charges its text up front, so
// one past the memory limit stops there with the out-of-memory line, and
// reading further would only hold memory the run refuses (an endless file,
// /dev/zero, would hold all there is). False when memory ran out first (with
// no memory limit, what the allocator gives is the bound). Throws
// std::system_error when it cannot be read.
bool read_file_within(const std::string& path, std::size_t most_bytes, std::string& text) {
    const auto fail = [&path](int error) {
        throw std::system_error(error ? error : EIO, std::generic_category(), messages::cannot_read_file(path));
    };
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) fail(errno);
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closing(file, std::fclose);
    bounded_text grown(text, most_bytes);
    char chunk[1 << 16];
    while (grown.room() > 0) {
        const std::size_t got = std::fread(chunk, 1, std::min(sizeof chunk, grown.room()), file);
        if (got == 0) break;
        if (!grown.append(chunk, got)) return false;
    }
    if (std::ferror(file)) fail(errno);
    return true;
}

// Makes the calling thread the interpreter's user for an entry's length, or
// refuses the entry, changing nothing, while another thread uses it. Every
// entry but interrupt(), set_memory_limit and set_time_limit makes one
// first.
class entry_claim {
public:
    entry_claim(const interpreter& target, const char* entry) : held_(target) {
        if (!held_) throw std::logic_error(messages::used_by_another_thread(entry));
    }

private:
    interpreter::claim held_;
};

// Marks a run of an interpreter as in progress for its lifetime: a host
// function may not start another run of the same interpreter (its run would
// share the scopes of the one it is called from).
class run_in_progress {
public:
    // `entry` names the entry point refused, for the error's text.
    run_in_progress(bool& running, const char* entry) : running_(running) {
        if (running_) throw std::logic_error(messages::run_during_run(entry));
        running_ = true;
    }
    ~run_in_progress() { running_ = false; }
    run_in_progress(const run_in_progress&) = delete;
    run_in_progress& operator=(const run_in_progress&) = delete;

private:
    bool& running_;
};

// The time `seconds` from now, or none for no time limit: 0, infinity, or
// a time past what the clock can hold (a run is never stopped sooner than
// its limit, so a limit the clock cannot reach is none).
std::optional<std::chrono::steady_clock::time_point> deadline_after(double seconds) {
    using clock = std::chrono::steady_clock;
    if (!(seconds > 0)) return std::nullopt;
    const clock::time_point now = clock::now();
    // Half the room left, so that rounding cannot carry the sum past the end.
    const double room = std::chrono::duration<double>(clock::time_point::max() - now).count() / 2;
    if (!(seconds < room)) return std::nullopt;
    return now + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(seconds));
}

// Interrupts a run that lasts longer than its time limit: a thread that
// waits for the limit or for the run to end, whichever comes first.
class watchdog {
public:
    watchdog(interpreter& target, std::atomic<bool>& expired, double seconds) {
        const std::optional<std::chrono::steady_clock::time_point> deadline = deadline_after(seconds);
        if (!deadline) return;
        thread_ = std::thread([this, &target, &expired, at = *deadline] {
            std::unique_lock<std::mutex> lock(mutex_);
            if (!ended_.wait_until(lock, at, [this] { return done_; })) {
                expired.store(true);
                target.interrupt();
            }
        });
    }
    ~watchdog() {
        if (!thread_.joinable()) return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        ended_.notify_one();
        thread_.join();
    }
    watchdog(const watchdog&) = delete;
    watchdog& operator=(const watchdog&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    std::thread thread_;
};

// The number of `source`'s first line, refused when a later line's would
// pass the largest line number (the text ends at its first zero byte, as
// for the parser). Counts the text's line feeds only when the number is
// near the end.
std::uint32_t checked_first_line(std::string_view source, std::uint32_t first_line, const char* entry) {
    first_line = std::max<std::uint32_t>(first_line, 1);
    const std::uint32_t room = UINT32_MAX - first_line;
    if (source.size() <= room) return first_line;
    const std::string_view text = source.substr(0, source.find('\0'));
    if (static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) > room)
        throw std::invalid_argument(messages::first_line_too_large(entry));
    return first_line;
}

}  // namespace

interpreter::interpreter() : state_(std::make_unique<state>()) {}
interpreter::~interpreter() = default;

// Load-bearing: the one check of which thread may use the interpreter. The
// exchange's acquire and the release's release order one user's changes
// before the next user's reads.
interpreter::claim::claim(const interpreter& target) noexcept {
    std::atomic<std::thread::id>& user = target.state_->user;
    const std::thread::id self = std::this_thread::get_id();
    std::thread::id current{};
    if (user.compare_exchange_strong(current, self, std::memory_order_acquire)) {
        released_ = target.state_.get();
        granted_ = true;
        return;
    }
    granted_ = is_or_acts_for(self, current);
}

interpreter::claim::~claim() {
    if (released_) released_->user.store(std::thread::id{}, std::memory_order_release);
}

void interpreter::set_output(text_sink& sink) {
    const entry_claim claimed(*this, "set_output");
    state_->core.set_output(sink);
}
void interpreter::set_diagnostics(text_sink& sink) {
    const entry_claim claimed(*this, "set_diagnostics");
    state_->core.diagnostics().set_sink(sink);
}
void interpreter::set_stack_reserve(std::size_t bytes) {
    const entry_claim claimed(*this, "set_stack_reserve");
    state_->stack_reserve = std::max(bytes, minimum_stack_reserve);
}
void interpreter::set_memory_limit(std::size_t bytes) { state_->memory_limit.store(bytes); }
void interpreter::set_time_limit(double seconds) {
    if (!(seconds >= 0)) throw std::invalid_argument(std::string(messages::invalid_time_limit));
    state_->time_limit.store(seconds);
}
void interpreter::set_locations(bool on) {
    const entry_claim claimed(*this, "set_locations");
    state_->locations = on;
}
void interpreter::set_backtraces(bool on) {
    const entry_claim claimed(*this, "set_backtraces");
    state_->core.set_backtraces(on);
}

// Load-bearing: interrupt() may run on any thread or in a signal handler, so
// it does only lock-free atomic operations, and the running thread waits
// for interrupts_in_flight to reach zero before its limit goes away.
void interpreter::interrupt() noexcept {
    state_->interrupt_requested.store(true);
    state_->interrupts_in_flight.fetch_add(1);
    if (std::atomic<const char*>* limit = state_->running_limit.load()) stack_guard::stop(*limit);
    state_->interrupts_in_flight.fetch_sub(1);
}

namespace {

// Why the guard of the run's thread tripped: the flags the interrupter set
// first, else the stack.
stop_reason tripped_reason(bool out_of_time, bool interrupt_requested) {
    if (node_pool::budget::exceeded()) return stop_reason::out_of_memory;
    if (out_of_time) return stop_reason::time_limit;
    if (interrupt_requested) return stop_reason::interrupted;
    return stop_reason::stack_overflow;
}

std::string_view fatal_line(stop_reason reason) {
    switch (reason) {
    case stop_reason::stack_overflow: return messages::stack_overflow;
    case stop_reason::interrupted: return messages::interrupted;
    case stop_reason::out_of_memory: return messages::out_of_memory;
    case stop_reason::time_limit: return messages::time_limit_exceeded;
    case stop_reason::none: break;
    }
    return {};
}

}  // namespace

// Runs `work` (parsing, and running or checking, `source`) on a large stack
// under the interpreter's limits, and tells why it stopped early, if it did.
// An interrupt or the time limit stops it as running out of stack does; an
// exception other than running out of memory (a host's sink) is kept for
// the caller to rethrow once the run's thread is gone. The run's thread
// acts for the caller, the interpreter's user (see acting_for).
stop_reason interpreter::run_guarded(std::string_view source, std::exception_ptr& thrown,
                                     const std::function<void()>& work) {
    state& self = *state_;
    stop_reason stopped = stop_reason::none;
    const std::size_t memory_limit = self.memory_limit.load();
    const acting_for caller{std::this_thread::get_id(), this_thread_acts_for};
    self.core.forget_stop();
    {
        watchdog timer(*this, self.out_of_time, self.time_limit.load());
        run_on_large_stack(
            [&] {
                const acting_for* const acted_for = this_thread_acts_for;
                this_thread_acts_for = &caller;
                self.running_limit.store(&stack_guard::limit_of_this_thread());
                if (self.interrupt_requested.load()) stack_guard::stop(stack_guard::limit_of_this_thread());
                node_pool::budget memory(memory_limit ? memory_limit : SIZE_MAX);
                const core::deletions_after_stop deletions;
                // The backtrace of a stop is taken when the guard trips,
                // before the run unwinds.
                stack_guard::trip_observer* const observer = stack_guard::state.observer;
                stack_guard::state.observer = &self.core;
                try {
                    node_pool::charge(source.size());
                    work();
                } catch (const std::bad_alloc&) {
                    stopped = stop_reason::out_of_memory;
                } catch (...) {
                    thrown = std::current_exception();
                }
                stack_guard::state.observer = observer;
                if (stack_guard::tripped() && stopped == stop_reason::none)
                    stopped = tripped_reason(self.out_of_time.load(), self.interrupt_requested.load());
                self.running_limit.store(nullptr);
                while (self.interrupts_in_flight.load() != 0) std::this_thread::yield();
                this_thread_acts_for = acted_for;
            },
            self.stack_reserve);
    }
    self.interrupt_requested.store(false);
    self.out_of_time.store(false);
    return stopped;
}

// Ends a run or a check: its output first, then its fatal line, if any.
// A kept exception is rethrown instead.
std::size_t interpreter::finish(stop_reason stopped, const std::exception_ptr& thrown) {
    diagnostic_stream& diagnostics = state_->core.diagnostics();
    diagnostics.set_source_name({});
    if (thrown) std::rethrow_exception(thrown);
    state_->core.output().flush();
    if (stopped != stop_reason::none) {
        diagnostics.report(fatal_line(stopped));
        if (!state_->core.stopped_calls().empty()) diagnostics.supplement(state_->core.stopped_calls());
    }
    diagnostics.sink().flush();
    return diagnostics.count();
}

run_result interpreter::run(std::string_view source, std::string_view name, std::uint32_t first_line) {
    const entry_claim claimed(*this, "run");
    const run_in_progress running(state_->running, "run");
    first_line = checked_first_line(source, first_line, "run");
    core::CVelkInterpreter& core = state_->core;
    core.diagnostics().reset_count();
    core.diagnostics().set_source_name(state_->locations ? name : std::string_view());
    core.set_run_name(name);

    run_result result;
    std::exception_ptr thrown;
    result.stopped = run_guarded(source, thrown, [&] {
        core::value last = core.execute_source(source, first_line);
        if (stack_guard::tripped()) return;
        result.value_text = core::text_form(last);
        result.value = value_access::from_core(last, core.host_functions().interpreter_id());
    });
    if (result.stopped != stop_reason::none) {
        result.value_text.clear();
        result.value = value();
    }
    result.diagnostics = finish(result.stopped, thrown);
    return result;
}

std::size_t interpreter::check(std::string_view source, std::string_view name, std::uint32_t first_line) {
    const entry_claim claimed(*this, "check");
    const run_in_progress running(state_->running, "check");
    first_line = checked_first_line(source, first_line, "check");
    core::CVelkInterpreter& core = state_->core;
    core.diagnostics().reset_count();
    core.diagnostics().set_source_name(name);
    std::exception_ptr thrown;
    const stop_reason stopped = run_guarded(source, thrown, [&] { core.check_source(source, first_line); });
    return finish(stopped, thrown);
}

run_result interpreter::run_file(const std::string& path) {
    const entry_claim claimed(*this, "run_file");
    const std::size_t limit = state_->memory_limit.load();
    // One byte past the limit is enough for the run to refuse the text.
    std::string source;
    if (read_file_within(path, limit && limit < SIZE_MAX ? limit + 1 : SIZE_MAX, source)) return run(source, path);
    // Memory ran out while reading: the run's own out-of-memory result.
    state_->core.diagnostics().reset_count();
    run_result result;
    result.stopped = stop_reason::out_of_memory;
    result.diagnostics = finish(result.stopped, {});
    return result;
}

run_result interpreter::call(const value& function, std::span<const value> arguments) {
    const entry_claim claimed(*this, "call");
    state& self = *state_;
    core::CVelkInterpreter& core = self.core;
    const std::uint64_t home = core.host_functions().interpreter_id();
    {
        const borrowed_value callee(function);
        if (!callee->is_function() && !callee->is_builtin())
            throw std::invalid_argument(std::string(messages::call_of_non_function));
        if (callee->is_builtin() && callee->builtin_id() == core::BUILTIN_IF)
            throw std::invalid_argument(std::string(messages::call_of_if));
    }
    if (!value_access::may_enter(function, home) ||
        !std::all_of(arguments.begin(), arguments.end(),
                     [home](const value& argument) { return value_access::may_enter(argument, home); }))
        throw std::invalid_argument(std::string(messages::foreign_function_called));
    // From a host function, on the run's own thread: inside that run.
    if (self.running && self.running_limit.load() == &stack_guard::limit_of_this_thread())
        return call_in_run(function, arguments);
    const run_in_progress running(self.running, "call");
    core.diagnostics().reset_count();
    core.diagnostics().set_source_name({});

    run_result result;
    std::exception_ptr thrown;
    result.stopped = run_guarded({}, thrown, [&] {
        const core::value held = value_access::share(*borrowed_value(function));
        std::vector<core::value> given(arguments.size());
        for (std::size_t i = 0; i < arguments.size(); ++i) given[i] = value_access::to_core(arguments[i], core.root());
        if (stack_guard::tripped()) return;
        core::value returned = core.call_value(held, given);
        if (stack_guard::tripped()) return;
        result.value_text = core::text_form(returned);
        result.value = value_access::from_core(returned, home);
    });
    if (result.stopped != stop_reason::none) {
        result.value_text.clear();
        result.value = value();
    }
    result.diagnostics = finish(result.stopped, thrown);
    return result;
}

// Load-bearing: a call from a host function runs on the thread and stack of
// the run that called the host function, so that its guard, memory budget
// and interrupt apply; it adds a level to that run's evaluation, as a
// script's call does. What stops it stops the run, which reports the fatal
// line when it ends.
run_result interpreter::call_in_run(const value& function, std::span<const value> arguments) {
    core::CVelkInterpreter& core = state_->core;
    const std::size_t before = core.diagnostics().count();
    run_result result;
    const core::value held = value_access::share(*borrowed_value(function));
    std::vector<core::value> given(arguments.size());
    for (std::size_t i = 0; i < arguments.size(); ++i) given[i] = value_access::to_core(arguments[i], core.root());
    if (!stack_guard::tripped()) {
        core::value returned = core.call_value(held, given);
        if (!stack_guard::tripped()) {
            result.value_text = core::text_form(returned);
            result.value = value_access::from_core(returned, core.host_functions().interpreter_id());
        }
    }
    if (stack_guard::tripped()) {
        result.value_text.clear();
        result.value = value();
        result.stopped = tripped_reason(state_->out_of_time.load(), state_->interrupt_requested.load());
    }
    result.diagnostics = core.diagnostics().count() - before;
    return result;
}

void interpreter::define(std::string_view name, host_function function) {
    const entry_claim claimed(*this, "define");
    check_name(name, "define");
    if (!function) throw std::invalid_argument(std::string(messages::empty_host_function));
    core::CVelkInterpreter& engine = state_->core;
    bind_in_root(engine.root(), name, core::value::builtin(engine.host_functions().add(std::move(function))));
}

void interpreter::set(std::string_view name, const value& bound) {
    const entry_claim claimed(*this, "set");
    check_name(name, "set");
    if (!value_access::may_enter(bound, state_->core.host_functions().interpreter_id()))
        throw std::invalid_argument(std::string(messages::foreign_function_set));
    core::root_scope& root = state_->core.root();
    bind_in_root(root, name, value_access::to_core(bound, root));
}

std::optional<value> interpreter::get(std::string_view name) const {
    const entry_claim claimed(*this, "get");
    core::root_scope& root = state_->core.root();
    const core::symbol id = root.symbols.find(name);
    if (id == core::symbol_table::none() || id >= root.slots.size() || !root.slots[id]) return std::nullopt;
    const core::value& bound = root.slots[id];
    // What a reference to the name would give: a function value is copied.
    const core::value copy = core::clone_value(bound, root);
    return value_access::from_core(copy, state_->core.host_functions().interpreter_id());
}

std::vector<std::string> interpreter::bound_names() const {
    const entry_claim claimed(*this, "bound_names");
    const core::root_scope& root = state_->core.root();
    std::vector<std::string> names;
    for (core::symbol id = 0; id < root.slots.size(); ++id)
        if (root.slots[id]) names.push_back(root.symbols.name(id));
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace velk
