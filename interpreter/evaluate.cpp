// velk interpreter: the evaluator. Literals yield copies of themselves,
// variable references copies of what is bound, blocks the value of their last
// statement, assignments bind their unevaluated right-hand side, and calls run
// a user-defined function in a fresh frame or hand arguments to a built-in.
#include <array>
#include <vector>

#include "interpreter/interpreter.h"
#include "nodes/scope.h"
#include "nodes/stack_guard.h"

namespace velk {

[[gnu::always_inline]] inline node_ptr CVelkInterpreter::evaluate_block(token_body& block) {
    node_ptr result;
    for (node_ptr& statement : block.statements) {
        result.reset();
        if (statement) result = evaluate(*statement, block);
    }
    return result;
}

[[gnu::always_inline]] inline node_ptr CVelkInterpreter::evaluate_call(const token_fncall& call, token_body& scope) {
    CVelkToken* callee = find_variable(scope, call.lookup());
    if (!callee) return fail("Runtime error: Unknown function\n");
    switch (callee->kind_code) {
    case KIND_FNDEF: return call_user(static_cast<token_fndef&>(*callee), call, scope);
    case KIND_FNNATIVE: {
        const auto& builtin = static_cast<const token_fnnative&>(*callee);
        if (!builtin.eval_args) return call_native(*this, builtin.entry, call.arguments);
        // Only the routine is kept: the arguments may rebind the built-in's name.
        return call_with_values(builtin.entry, call, scope);
    }
    default: return fail("Runtime error: Tried to call a non-function\n");
    }
}

node_ptr CVelkInterpreter::evaluate(CVelkToken& node, token_body& scope) {
    if (stack_guard::exhausted()) return nullptr;
    switch (node.kind_code) {
    case KIND_STRING:
    case KIND_NUM: return node.clone(&scope);
    case KIND_VARNAME: {
        CVelkToken* bound = find_variable(scope, static_cast<token_varname&>(node).lookup());
        if (!bound) return fail("Runtime error: Unknown variable\n");
        return bound->clone(&scope);
    }
    case KIND_BODY: return evaluate_block(static_cast<token_body&>(node));
    case KIND_FNCALL: return evaluate_call(static_cast<token_fncall&>(node), scope);
    case KIND_ASSIGN: {
        auto& assignment = static_cast<token_assign&>(node);
        if (!assignment.source_node) return fail("Runtime error: Assignment without a value\n");
        bind_variable(scope, assignment.target_name, *assignment.source_node);
        return assignment.source_node->clone(&scope);
    }
    default: return fail("Runtime error: Invalid object in AST\n");
    }
}

node_ptr CVelkInterpreter::call_user(token_fndef& definition, const token_fncall& call, token_body& scope) {
    if (definition.param_names.size() != call.arguments.size())
        return fail("Runtime error: Invalid signature for function call\n");
    if (!definition.block) return nullptr;
    // The call holds its function: rebinding the name while the call runs
    // (in an argument or in the body) must not free the running code.
    node_ref running = node_ref::share(&definition);
    token_body& block = *definition.block;
    token_body frame(block.parent());
    frame.variables.reserve(call.arguments.size());
    for (std::size_t i = 0; i < call.arguments.size(); ++i) {
        node_ptr value = call.arguments[i] ? evaluate(*call.arguments[i], scope) : nullptr;
        frame.variables.find_or_add(definition.param_names[i]).value = node_ref(std::move(value));
    }
    if (stack_guard::tripped()) return nullptr;
    frame.become_frame(&definition.param_names);
    block.set_parent(&frame);
    node_ptr result = evaluate_block(block);
    block.set_parent(frame.parent());
    return result;
}

node_ptr CVelkInterpreter::call_with_values(native_fn entry, const token_fncall& call, token_body& scope) {
    const std::size_t count = call.arguments.size();
    constexpr std::size_t inline_count = 4;
    std::array<node_ptr, inline_count> inline_values;
    std::vector<node_ptr> many_values;
    if (count > inline_count) many_values.resize(count);
    const std::span<node_ptr> values =
        count > inline_count ? std::span<node_ptr>(many_values) : std::span<node_ptr>(inline_values.data(), count);
    for (std::size_t i = 0; i < count; ++i)
        if (call.arguments[i]) values[i] = evaluate(*call.arguments[i], scope);
    if (stack_guard::tripped()) return nullptr;
    return call_native(*this, entry, values);
}

}  // namespace velk
