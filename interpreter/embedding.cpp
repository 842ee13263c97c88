// velk interpreter: the embedding interface over CVelkInterpreter. Each run
// happens on a large stack; running out of it stops the run cleanly.
#include "interpreter/interpreter.h"
#include "interpreter/large_stack.h"
#include "nodes/stack_guard.h"
#include "velk/velk.h"

namespace velk {

struct interpreter::state {
    stdio_sink standard_output{stdout};
    stdio_sink standard_error{stderr};
    std::size_t stack_reserve = default_stack_reserve;
    CVelkInterpreter core{standard_output, standard_error};
};

interpreter::interpreter() : state_(std::make_unique<state>()) {}
interpreter::~interpreter() = default;

void interpreter::set_output(text_sink& sink) { state_->core.set_output(sink); }
void interpreter::set_diagnostics(text_sink& sink) { state_->core.set_diagnostics(sink); }
void interpreter::set_stack_reserve(std::size_t bytes) { state_->stack_reserve = bytes; }

run_result interpreter::run(std::string_view source) {
    run_result result;
    run_on_large_stack(
        [&] {
            node_ptr value = state_->core.execute_source(source);
            if (value) result.value_text = value->to_string();
            value.reset();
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

}  // namespace velk
