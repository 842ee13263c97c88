// velk interpreter: a host's call of a function value or a built-in with
// arguments it has already evaluated (velk::interpreter::call). It follows
// the evaluator's user call (start_call in interpreter/evaluate.cpp), with
// values where a script's call has argument nodes.
#include <new>
#include <utility>

#include "interpreter/activation_records.h"
#include "interpreter/compiler.h"
#include "interpreter/interpreter.h"

namespace velk::core {

value CVelkInterpreter::call_value(const value& callee, std::span<value> arguments) {
    if (stack_guard::trip_if_exhausted()) return value();
    if (callee.is_builtin()) {
        const std::uint32_t id = callee.builtin_id();
        if (id >= builtin_table().size()) return host_functions_.call(id, arguments, *this, root_, {});
        native_call request{*this, arguments, {}, nullptr, {}};
        return builtin_table()[id].entry(request);
    }
    // The frame holds a reference to the function, so the function lives
    // through the call even if it rebinds the name the host took it from.
    closure& function = *callee.as_function();
    const token_fndef& definition = function.function_definition();
    if (definition.param_names.size() != arguments.size())
        return report_argument_count(nullptr, definition.param_names.size(), arguments.size());
    // On the frame stack as the evaluator's calls are, so that backtraces
    // see it and the calls it runs in (a host function called by a script).
    const std::size_t slot_count = frame_slots_of(definition);
    std::byte* memory = stack_.push(frame_record::bytes(slot_count));
    if (!memory) return value();
    auto* slots = reinterpret_cast<value*>(memory);
    for (std::size_t i = 0; i < slot_count; ++i) new (&slots[i]) value();
    auto* record = new (memory + slot_count * sizeof(value)) frame_record(function, slots, nullptr, nullptr);
    for (std::size_t i = 0; i < arguments.size(); ++i) slots[definition.param_slots[i]] = std::move(arguments[i]);
    record->frame.enter();
    record->begin_running(running_call_);
    value result;
    try {
        result = run_statements(function.top);
    } catch (...) {
        // Load-bearing (evaluation is exception-safe): the frame puts back
        // what hangs from it, as unwind_to_base does for the evaluator's.
        pop_running_frame();
        throw;
    }
    record->frame.leave();
    pop_running_frame();
    return result;
}

}  // namespace velk::core
