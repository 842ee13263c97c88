// velk: temporary stand-ins, so that the command line links and runs while
// the embedding interface's names, places, parse-only checks and interrupts
// are being written, and before interactive mode exists. Runs behave as
// before; run_result counts diagnostic lines; placing diagnostics, checking
// and interrupting do nothing yet.
#include <atomic>
#include <cstdio>
#include <utility>

#include "interpreter/cli_stubs_core.h"
#include "interpreter/interactive.h"
#include "runtime/large_stack.h"
#include "velk/velk.h"

namespace velk {

struct interpreter::state {
    stand_in::engine* engine = stand_in::create_engine();
    std::size_t stack_reserve = default_stack_reserve;
    bool locations = false;
    std::atomic<bool> interrupt_requested{false};
    ~state() { stand_in::destroy_engine(engine); }
};

interpreter::interpreter() : state_(std::make_unique<state>()) {}
interpreter::~interpreter() = default;

void interpreter::set_output(text_sink& sink) { stand_in::set_output(*state_->engine, sink); }
void interpreter::set_diagnostics(text_sink& sink) { stand_in::set_diagnostics(*state_->engine, sink); }
void interpreter::set_stack_reserve(std::size_t bytes) { state_->stack_reserve = bytes; }
void interpreter::set_locations(bool on) { state_->locations = on; }

run_result interpreter::run(std::string_view source, std::string_view, std::uint32_t) {
    stand_in::outcome outcome = stand_in::run(*state_->engine, source, state_->stack_reserve);
    run_result result;
    result.value_text = std::move(outcome.value_text);
    result.stack_overflow = outcome.stack_overflow;
    result.stopped = outcome.stack_overflow ? stop_reason::stack_overflow : stop_reason::none;
    result.diagnostics = outcome.diagnostic_lines;
    return result;
}

std::size_t interpreter::check(std::string_view, std::string_view, std::uint32_t) { return 0; }

void interpreter::interrupt() noexcept { state_->interrupt_requested = true; }

}  // namespace velk

namespace velk::cli {

int run_interactive(velk::interpreter&, const options&) {
    std::fputs("interactive mode is not built\n", stderr);
    return 1;
}

}  // namespace velk::cli
