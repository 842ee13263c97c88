// velk interpreter: the embedding interface over CVelkInterpreter. Each run
// happens on a large stack; running out of it stops the run cleanly.
#include <stdexcept>

#include "interpreter/console.h"
#include "interpreter/interpreter.h"
#include "interpreter/value_access.h"
#include "nodes/value_text.h"
#include "runtime/large_stack.h"
#include "runtime/stack_guard.h"
#include "velk/velk.h"

namespace velk {

struct interpreter::state {
    console standard_streams;
    std::size_t stack_reserve = default_stack_reserve;
    velk::core::CVelkInterpreter core{standard_streams.output(), standard_streams.diagnostics()};
};

namespace {

// Binds `bound` to `name` in the root scope. The old value is deleted only
// once the new one is in place: it may own scopes the new one hangs from.
void bind_in_root(core::root_scope& root, std::string_view name, core::value bound) {
    const core::symbol id = root.symbols.intern(name);
    root.grow();
    root.slots[id] = std::move(bound);
}

}  // namespace

interpreter::interpreter() : state_(std::make_unique<state>()) {}
interpreter::~interpreter() = default;

void interpreter::set_output(text_sink& sink) { state_->core.set_output(sink); }
void interpreter::set_diagnostics(text_sink& sink) { state_->core.set_diagnostics(sink); }
void interpreter::set_stack_reserve(std::size_t bytes) { state_->stack_reserve = bytes; }

run_result interpreter::run(std::string_view source, std::string_view, std::uint32_t) {
    run_result result;
    run_on_large_stack(
        [&] {
            core::value last = state_->core.execute_source(source);
            result.value_text = core::text_form(last);
            last = core::value();
            if (stack_guard::tripped()) {
                result.value_text.clear();
                result.stack_overflow = true;
            }
        },
        state_->stack_reserve);
    state_->core.output().flush();
    state_->core.diagnostics().flush();
    return result;
}

void interpreter::define(std::string_view name, host_function function) {
    if (!function) throw std::invalid_argument("velk::interpreter::define: empty function");
    core::CVelkInterpreter& core = state_->core;
    bind_in_root(core.root(), name, core::value::builtin(core.host_functions().add(std::move(function))));
}

}  // namespace velk
