// velk interpreter: the embedding interface over CVelkInterpreter. Each run
// happens on a large stack; running out of it, or an interrupt, stops the
// run cleanly with a fatal line.
#include <algorithm>
#include <atomic>
#include <thread>

#include "interpreter/console.h"
#include "interpreter/interpreter.h"
#include "nodes/value_text.h"
#include "runtime/large_stack.h"
#include "runtime/stack_guard.h"
#include "velk/velk.h"

namespace velk {

struct interpreter::state {
    console standard_streams;
    std::size_t stack_reserve = default_stack_reserve;
    bool locations = false;
    core::CVelkInterpreter core{standard_streams.output(), standard_streams.diagnostics()};

    // interrupt() and the running thread meet here. A request is kept
    // until a run ends, so that one made just before a run starts is not
    // lost. While a run is in progress, `running_limit` is its thread's
    // stack limit; the thread waits for every interrupt() that may have read
    // it before it ends, so the limit is never written after its thread is
    // gone.
    std::atomic<bool> interrupt_requested{false};
    std::atomic<std::atomic<const char*>*> running_limit{nullptr};
    std::atomic<int> interrupts_in_flight{0};
};

interpreter::interpreter() : state_(std::make_unique<state>()) {}
interpreter::~interpreter() = default;

void interpreter::set_output(text_sink& sink) { state_->core.set_output(sink); }
void interpreter::set_diagnostics(text_sink& sink) { state_->core.diagnostics().set_sink(sink); }
void interpreter::set_stack_reserve(std::size_t bytes) { state_->stack_reserve = bytes; }
void interpreter::set_locations(bool on) { state_->locations = on; }

void interpreter::interrupt() noexcept {
    state_->interrupt_requested.store(true);
    state_->interrupts_in_flight.fetch_add(1);
    if (std::atomic<const char*>* limit = state_->running_limit.load()) stack_guard::stop(*limit);
    state_->interrupts_in_flight.fetch_sub(1);
}

namespace {

const char* fatal_line(stop_reason reason) {
    switch (reason) {
    case stop_reason::stack_overflow: return "Fatal error: stack overflow\n";
    case stop_reason::interrupted: return "Fatal error: interrupted\n";
    case stop_reason::none: break;
    }
    return "";
}

}  // namespace

run_result interpreter::run(std::string_view source, std::string_view name, std::uint32_t first_line) {
    state& self = *state_;
    diagnostic_stream& diagnostics = self.core.diagnostics();
    diagnostics.reset_count();
    diagnostics.set_source_name(self.locations ? name : std::string_view());
    first_line = std::max<std::uint32_t>(first_line, 1);

    run_result result;
    run_on_large_stack(
        [&] {
            self.running_limit.store(&stack_guard::limit_of_this_thread());
            if (self.interrupt_requested.load()) stack_guard::stop(stack_guard::limit_of_this_thread());

            core::value last = self.core.execute_source(source, first_line);
            result.value_text = core::text_form(last);
            last = core::value();
            if (stack_guard::tripped()) {
                result.value_text.clear();
                result.stopped = self.interrupt_requested.load() ? stop_reason::interrupted : stop_reason::stack_overflow;
            }

            self.running_limit.store(nullptr);
            while (self.interrupts_in_flight.load() != 0) std::this_thread::yield();
        },
        self.stack_reserve);
    self.interrupt_requested.store(false);

    self.core.output().flush();
    if (result.stopped != stop_reason::none) diagnostics.report(fatal_line(result.stopped));
    diagnostics.sink().flush();
    diagnostics.set_source_name({});
    result.stack_overflow = result.stopped == stop_reason::stack_overflow;
    result.diagnostics = diagnostics.count();
    return result;
}

std::size_t interpreter::check(std::string_view source, std::string_view name, std::uint32_t first_line) {
    state& self = *state_;
    diagnostic_stream& diagnostics = self.core.diagnostics();
    diagnostics.reset_count();
    diagnostics.set_source_name(name);
    bool overflow = false;
    run_on_large_stack(
        [&] {
            self.core.check_source(source, std::max<std::uint32_t>(first_line, 1));
            overflow = stack_guard::tripped();
        },
        self.stack_reserve);
    if (overflow) diagnostics.report(fatal_line(stop_reason::stack_overflow));
    diagnostics.sink().flush();
    diagnostics.set_source_name({});
    return diagnostics.count();
}

}  // namespace velk
