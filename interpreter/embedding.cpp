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
    bool running = false;
};

namespace {

// Binds `bound` to `name` in the root scope. As in bind_variable, the old
// value is deleted only once the new one is in place.
void bind_in_root(core::root_scope& root, std::string_view name, core::value bound) {
    const core::symbol id = root.symbols.intern(name);
    root.grow();
    root.slots[id] = std::move(bound);
}

// Marks a run of an interpreter as in progress for its lifetime: a host
// function may not start another run of the same interpreter (its run would
// share the scopes of the one it is called from).
class run_in_progress {
public:
    explicit run_in_progress(bool& running) : running_(running) {
        if (running_) throw std::logic_error("velk::interpreter::run: called during a run of the same interpreter");
        running_ = true;
    }
    ~run_in_progress() { running_ = false; }
    run_in_progress(const run_in_progress&) = delete;
    run_in_progress& operator=(const run_in_progress&) = delete;

private:
    bool& running_;
};

}  // namespace

interpreter::interpreter() : state_(std::make_unique<state>()) {}
interpreter::~interpreter() = default;

void interpreter::set_output(text_sink& sink) { state_->core.set_output(sink); }
void interpreter::set_diagnostics(text_sink& sink) { state_->core.set_diagnostics(sink); }
void interpreter::set_stack_reserve(std::size_t bytes) { state_->stack_reserve = bytes; }

run_result interpreter::run(std::string_view source, std::string_view, std::uint32_t) {
    const run_in_progress running(state_->running);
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
    core::CVelkInterpreter& engine = state_->core;
    bind_in_root(engine.root(), name, core::value::builtin(engine.host_functions().add(std::move(function))));
}

void interpreter::set(std::string_view name, const value& bound) {
    core::root_scope& root = state_->core.root();
    core::value converted;
    {
        const host_stack_scope guard(borrowed_value(bound)->is_function());
        converted = value_access::to_core(bound, root);
        guard.throw_if_exhausted();
    }
    bind_in_root(root, name, std::move(converted));
}

std::optional<value> interpreter::get(std::string_view name) const {
    core::root_scope& root = state_->core.root();
    const core::symbol id = root.symbols.find(name);
    if (id == core::symbol_table::none() || id >= root.slots.size() || !root.slots[id]) return std::nullopt;
    const core::value& bound = root.slots[id];
    // What a reference to the name would give: a function value is copied.
    const host_stack_scope guard(bound.is_function());
    const core::value copy = core::clone_value(bound, root);
    guard.throw_if_exhausted();
    return value_access::from_core(copy);
}

}  // namespace velk
