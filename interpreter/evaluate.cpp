// velk interpreter: the evaluator. Literals yield themselves, variable
// references copies of what is bound, blocks the value of their last
// statement, assignments bind their unevaluated right-hand side, and calls run
// a user-defined function in a fresh frame or hand arguments to a built-in.
#include <exception>
#include <memory>
#include <new>
#include <span>

#include "builtins/builtins.h"
#include "builtins/if.h"
#include "builtins/math.h"
#include "interpreter/interpreter.h"
#include "nodes/leaf_tokens.h"
#include "nodes/lookup.h"
#include "nodes/value_array.h"
#include "runtime/heartbeat.h"
#include "runtime/messages.h"
#include "runtime/stack_guard.h"
#include "runtime/stack_segments.h"

namespace velk::core {

namespace {
// The place of a node that is not evaluated as an expression: a definition,
// or an error value the parser left.
source_position place_of(const CVelkToken& node) {
    if (node.kind_code == KIND_FNDEF) return static_cast<const token_fndef&>(node).where;
    if (node.kind_code == KIND_MSG) return static_cast<const token_msg&>(node).where;
    return {};
}

// Frames and argument lists of up to this many values live on the native
// stack; longer ones take memory from the heap. A frame's share of the stack
// bounds how deep a recursion can go, so this is kept small.
constexpr std::size_t inline_values = 2;
}  // namespace

// The helpers of evaluate(), in the order a call meets them.

VELK_HOT_INLINE inline value CVelkInterpreter::evaluate_reference(const token_varname& reference,
                                                                  block_instance& scope) {
    const value* bound = find_binding(scope, reference.site, root_);
    if (!bound || !*bound) return report_error(messages::unknown_variable, reference.where);
    return clone_value(*bound, scope);
}

VELK_HOT_INLINE inline value CVelkInterpreter::evaluate_operand(const CVelkToken& node, block_instance& scope) {
    if (node.kind_code == KIND_NUM) return value::integer(static_cast<const token_num&>(node).number);
    if (node.kind_code == KIND_VARNAME) return evaluate_reference(static_cast<const token_varname&>(node), scope);
    if (node.kind_code == KIND_FNCALL && !stack_guard::trip_if_exhausted()) {
        const auto& call = static_cast<const token_fncall&>(node);
        const value* callee = find_binding(scope, call.site, root_);
        if (callee && callee->is_function()) return call_user(*callee, call, scope);
    }
    return evaluate(node, scope);
}

value CVelkInterpreter::evaluate_argument(const CVelkToken& node, block_instance& scope) {
    return evaluate_operand(node, scope);
}

bool CVelkInterpreter::is_arithmetic_pair(std::uint32_t id, const token_fncall& call) {
    return (id == BUILTIN_MATHADD || id == BUILTIN_MATHSUB || id == BUILTIN_MATHMUL) && call.arguments.size() == 2;
}

VELK_HOT_INLINE inline value CVelkInterpreter::evaluate_arithmetic(std::uint32_t id, const token_fncall& call,
                                                                   block_instance& scope) {
    value pair[2];
    pair[0] = evaluate_operand(*call.arguments[0], scope);
    pair[1] = evaluate_operand(*call.arguments[1], scope);
    if (stack_guard::tripped()) return value();
    if (id == BUILTIN_MATHSUB) return subtract_numbers(*this, pair, call.where);
    if (id == BUILTIN_MATHADD) return add_numbers(*this, pair, call.where);
    return multiply_numbers(*this, pair, call.where);
}

// A statement whose value is not used. An assignment then only binds: the
// value it would yield is a second copy of its right-hand side (for a
// definition, a function value made and deleted at once), and nothing can
// tell it was never made.
VELK_HOT_INLINE inline void CVelkInterpreter::run_statement(const CVelkToken& node, block_instance& scope) {
    if (node.kind_code != KIND_ASSIGN) {
        evaluate(node, scope);
        return;
    }
    bind_assignment(static_cast<const token_assign&>(node), scope);
}

VELK_HOT_INLINE inline value CVelkInterpreter::run_block(block_instance& block) {
    const node_list& statements = block.code->statements;
    if (statements.empty()) return value();
    const std::size_t last = statements.size() - 1;
    for (std::size_t i = 0; i < last; ++i) run_statement(*statements[i], block);
    return evaluate(*statements[last], block);
}

value CVelkInterpreter::run_statements(block_instance& block) { return run_block(block); }

VELK_HOT_INLINE inline value CVelkInterpreter::call_user(const value& bound, const token_fncall& call,
                                                         block_instance& scope) {
    closure& function = *bound.as_function();
    const token_fndef& definition = function.function_definition();
    const std::size_t count = call.arguments.size();
    if (definition.param_names.size() != count) return report_error(messages::wrong_argument_count, call.where);
    call_frame frame(function, definition.frame_names.size());
    for (std::size_t i = 0; i < count; ++i)
        frame.slots[definition.param_slots[i]] = evaluate_argument(*call.arguments[i], scope);
    if (stack_guard::tripped()) return value();
    frame.enter();
    value result = run_block(function.top);
    frame.leave();
    return result;
}

// A block's last statement, and the branch "if" takes, are evaluated by the
// same loop instead of a nested call: the native stack then grows by one
// frame per user-defined call, not by one per block and condition as well.
// The stack (and an interrupt) is checked once per entry: going round the
// loop takes no stack, and it cannot go round for ever, since it only ever
// moves into a part of the finite tree.
value CVelkInterpreter::evaluate(const CVelkToken& start, block_instance& start_scope) {
    if (stack_guard::trip_if_exhausted()) return value();
#ifdef VELK_HEARTBEAT
    heartbeat::count_evaluation();
#endif
#ifdef VELK_STACK_SEGMENTS
    stack_segments::level level;
    if (level.segment_full()) return evaluate_on_fresh_segment(start, start_scope);
#endif
    const CVelkToken* node = &start;
    block_instance* scope = &start_scope;
    for (;;) {
        switch (node->kind_code) {
        case KIND_NUM: return value::integer(static_cast<const token_num*>(node)->number);
        case KIND_STRING: return value::of_node(node);
        case KIND_VARNAME: return evaluate_reference(*static_cast<const token_varname*>(node), *scope);
        case KIND_BODY: {
            const auto& block = *static_cast<const token_body*>(node);
            if (block.statements.empty()) return value();
            block_instance& own = block.assigns.empty() ? *scope : scope->owner->enter(block);
            const std::size_t last = block.statements.size() - 1;
            for (std::size_t i = 0; i < last; ++i) run_statement(*block.statements[i], own);
            node = block.statements[last].get();
            scope = &own;
            continue;
        }
        case KIND_FNCALL: {
            const auto& call = *static_cast<const token_fncall*>(node);
            const value* callee = find_binding(*scope, call.site, root_);
            if (!callee || !*callee) return report_error(messages::unknown_function, call.where);
            if (callee->is_function()) return call_user(*callee, call, *scope);
            if (!callee->is_builtin()) return report_error(messages::not_a_function, call.where);
            // The commonest built-ins run here directly, without an argument
            // list; only the routine is kept, as the arguments may rebind
            // the name.
            const std::uint32_t id = callee->builtin_id();
            if (id == BUILTIN_IF) {
                value result;
                node = choose_branch(*this, call.arguments, *scope, result, call.where, call.has_if_form);
                if (!node) return result;
                continue;
            }
            if (is_arithmetic_pair(id, call)) return evaluate_arithmetic(id, call, *scope);
            return call_builtin(id, call, *scope);
        }
        case KIND_ASSIGN: return evaluate_assignment(*static_cast<const token_assign*>(node), *scope);
        default: return report_error(messages::invalid_node, place_of(*node));
        }
    }
}

#ifdef VELK_STACK_SEGMENTS
// Load-bearing: an exception must not cross from one engine stack to the
// one that waits for it, so it is carried over and thrown again here.
value CVelkInterpreter::evaluate_on_fresh_segment(const CVelkToken& node, block_instance& scope) {
    struct pending {
        CVelkInterpreter* self;
        const CVelkToken* node;
        block_instance* scope;
        value result;
        std::exception_ptr thrown;
    } call{this, &node, &scope, value(), nullptr};
    const bool ran = stack_segments::run_on_fresh_segment(
        [](void* context) {
            auto& work = *static_cast<pending*>(context);
            try {
                work.result = work.self->evaluate(*work.node, *work.scope);
            } catch (...) {
                work.thrown = std::current_exception();
            }
        },
        &call);
    if (!ran) {  // out of segments is out of stack
        stack_guard::trip();
        return value();
    }
    if (call.thrown) std::rethrow_exception(call.thrown);
    return std::move(call.result);
}
#endif

bool CVelkInterpreter::bind_assignment(const token_assign& assignment, block_instance& scope) {
    // Checked here rather than in run_statement, whose code is inlined into
    // evaluate's frame, where every byte is a byte per level of recursion.
    if (stack_guard::trip_if_exhausted()) return false;
    if (!assignment.source_node) {
        report_error(messages::assignment_without_value, assignment.where);
        return false;
    }
    bind_variable(scope, assignment.site, assignment.source_node->clone(scope), root_);
    return true;
}

value CVelkInterpreter::evaluate_assignment(const token_assign& assignment, block_instance& scope) {
    if (!bind_assignment(assignment, scope)) return stack_guard::tripped() ? value() : value::error();
    return assignment.source_node->clone(scope);
}

value CVelkInterpreter::call_builtin(std::uint32_t id, const token_fncall& call, block_instance& scope) {
    // Only the routine is kept: the arguments may rebind the built-in's name.
    // An id past the table is a host's function, which takes its arguments
    // evaluated.
    const builtin_row* row = id < builtin_table().size() ? &builtin_table()[id] : nullptr;
    native_call request{*this, {}, {}, &scope, call.where};
    if (row && !row->eval_args) {
        request.nodes = call.arguments;
        return row->entry(request);
    }
    const std::size_t count = call.arguments.size();
    // Load-bearing (the memory limit counts argument lists): a runaway
    // recursion through the arguments of a call with many of them holds one
    // list a level.
    value_array<inline_values> arguments(count);
    for (std::size_t i = 0; i < count; ++i) arguments[i] = evaluate_operand(*call.arguments[i], scope);
    if (stack_guard::tripped()) return value();
    request.values = std::span<const value>(arguments.data(), count);
    return row ? row->entry(request) : host_functions_.call(id, request.values, *this, scope, call.where);
}

}  // namespace velk::core
