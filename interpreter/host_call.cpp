// velk interpreter: a host's call of a function value or a built-in with
// arguments it has already evaluated (velk::interpreter::call). It follows
// the evaluator's user call (call_user in interpreter/evaluate.cpp), with
// values where a script's call has argument nodes.
#include <utility>
#include <vector>

#include "interpreter/interpreter.h"
#include "nodes/call_frame.h"
#include "runtime/messages.h"
#include "runtime/node_pool.h"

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
    if (definition.param_names.size() != arguments.size()) return report_error(messages::wrong_argument_count, {});
    // The slots are the caller's, deleted after the frame, as the evaluator
    // deletes a frame's slots (from the pool: the memory limit counts them).
    std::vector<value, node_pool::allocator<value>> slots(definition.frame_names.size());
    call_frame frame(function, slots.data());
    for (std::size_t i = 0; i < arguments.size(); ++i) frame.slots[definition.param_slots[i]] = std::move(arguments[i]);
    frame.enter();
    value result = run_statements(function.top);
    frame.leave();
    return result;
}

}  // namespace velk::core
