// velk interpreter: the evaluator. Literals yield themselves, variable
// references copies of what is bound, blocks the value of their last
// statement, assignments bind their unevaluated right-hand side, and calls run
// a user-defined function in a fresh frame or hand arguments to a built-in.
//
// It does not recurse natively: evaluate() runs a loop that keeps the work
// begun and not finished as records on the interpreter's frame_stack
// (interpreter/activation_records.h), so a script's depth is bounded by that
// stack's maximum and by the memory limit, not by the native stack. Each
// evaluation either yields its value at once (`give`) or pushes a record and
// goes on with a part of it; a value given is handed to the record on top.
// The order of every evaluation, diagnostic and deletion is the one a
// recursive evaluator has: each record does what the native frame of that
// evaluator did at the same point. A compiled body (nodes/compiled_form.h)
// runs its instructions in its frame's registers, in a loop of its own
// (run_compiled) that calls and returns among compiled bodies without this
// one, each instruction doing what walking its node does.
#include <memory>
#include <new>
#include <span>

#include "builtins/builtins.h"
#include "builtins/if.h"
#include "builtins/math.h"
#include "interpreter/activation_records.h"
#include "interpreter/compiler.h"
#include "interpreter/interpreter.h"
#include "interpreter/tail_call.h"
#include "nodes/leaf_tokens.h"
#include "nodes/lookup.h"
#include "nodes/value_text.h"
#include "runtime/heartbeat.h"
#include "runtime/messages.h"
#include "runtime/node_pool.h"
#include "runtime/stack_guard.h"

namespace velk::core {

namespace {
// The place of a node that is not evaluated as an expression: a definition,
// or an error value the parser left.
source_position place_of(const CVelkToken& node) {
    if (node.kind_code == KIND_FNDEF) return static_cast<const token_fndef&>(node).where;
    if (node.kind_code == KIND_MSG) return static_cast<const token_msg&>(node).where;
    return {};
}

template <class Record>
VELK_HOT_INLINE inline Record& top_record(frame_stack& stack) {
    return *reinterpret_cast<Record*>(stack.top() - sizeof(Record));
}

// Deletes values in the order the lists of the recursive evaluator deleted
// them: a short list (held in its frame) from the last, a longer one (from
// the pool) from the first.
VELK_HOT_INLINE inline void delete_values(value* values, std::size_t count) {
    if (count <= builtin_record::inline_values) {
        for (std::size_t i = count; i-- > 0;) values[i].~value();
    } else {
        for (std::size_t i = 0; i < count; ++i) values[i].~value();
    }
}

// A literal or a reference: evaluated without a record.
VELK_HOT_INLINE inline bool is_leaf(const CVelkToken& node) {
    return node.kind_code == KIND_NUM || node.kind_code == KIND_VARNAME;
}

// Fills `count` values with nothing; the few of a frame without a call of
// memset.
VELK_HOT_INLINE inline void make_empty_values(value* values, std::size_t count) {
    switch (count) {
    case 4: new (&values[3]) value(); [[fallthrough]];
    case 3: new (&values[2]) value(); [[fallthrough]];
    case 2: new (&values[1]) value(); [[fallthrough]];
    case 1: new (&values[0]) value(); [[fallthrough]];
    case 0: return;
    default:
        for (std::size_t i = 0; i < count; ++i) new (&values[i]) value();
    }
}

VELK_HOT_INLINE inline bool is_arithmetic(std::uint32_t id) {
    static_assert(BUILTIN_MATHSUB == BUILTIN_MATHADD + 1 && BUILTIN_MATHMUL == BUILTIN_MATHADD + 2);
    return id - BUILTIN_MATHADD <= BUILTIN_MATHMUL - BUILTIN_MATHADD;
}

VELK_HOT_INLINE inline bool is_arithmetic_pair(std::uint32_t id, const token_fncall& call) {
    return is_arithmetic(id) && call.arguments.size() == 2;
}

// An operand of a compiled call of leaves known to be an integer: a literal,
// or a parameter's register holding one.
VELK_HOT_INLINE inline bool shaped_integer(instruction::shape shape, std::int32_t operand, const value* registers,
                                           std::int32_t& number) {
    if (shape == instruction::shape::literal) {
        number = operand;
        return true;
    }
    if (shape != instruction::shape::parameter || !registers[operand].is_integer()) return false;
    number = registers[operand].as_integer();
    return true;
}

// What a compiled call of two leaves gives, when its name holds the
// arithmetic built-in it expects (imm: `callee` is the binding found) and
// both operands are integers known by their shapes: what integer_of_leaves
// gives then.
VELK_HOT_INLINE inline bool integer_of_shapes(const instruction& in, const value* callee, const value* registers,
                                              std::int32_t& number) {
    const auto id = static_cast<std::uint32_t>(in.imm);
    std::int32_t left = 0;
    std::int32_t right = 0;
    if (!callee || !callee->is_builtin(id) || !shaped_integer(in.left_shape, in.left, registers, left) ||
        !shaped_integer(in.right_shape, in.right, registers, right))
        return false;
    number = integer_pair(id, left, right);
    return true;
}
}  // namespace

// The helpers of the loop.

VELK_HOT_INLINE inline value CVelkInterpreter::evaluate_reference(const token_varname& reference,
                                                                  block_instance& scope) {
    const value* bound = find_binding(scope, reference.site, root_);
    if (!bound || !*bound) [[unlikely]]
        return report_unknown_variable(reference, bound);
    if (!bound->is_function()) [[likely]]
        return bound->share();
    return clone_value(*bound, scope);
}

// A literal or a reference (is_leaf).
VELK_HOT_INLINE inline void CVelkInterpreter::leaf_value(const CVelkToken& node, block_instance& scope, value& into) {
    if (node.kind_code == KIND_NUM)
        into = value::integer(static_cast<const token_num&>(node).number);
    else
        into = evaluate_reference(static_cast<const token_varname&>(node), scope);
}

// A literal, or a reference bound to an integer: true, with the integer.
VELK_HOT_INLINE inline bool CVelkInterpreter::leaf_integer(const CVelkToken& node, block_instance& scope,
                                                           std::int32_t& number) {
    if (node.kind_code == KIND_NUM) {
        number = static_cast<const token_num&>(node).number;
        return true;
    }
    const value* bound = find_binding(scope, static_cast<const token_varname&>(node).site, root_);
    if (!bound || !bound->is_integer()) return false;
    number = bound->as_integer();
    return true;
}

// Arithmetic on two literals or references that both hold integers, when
// `callee` (what the call's name is bound to) is one of the arithmetic
// built-ins: true, with the result in `number`, which no routine can then
// change (no warning or error is possible). False leaves nothing done: a
// lookup has no effect, so the general way may do it all again, in order.
VELK_HOT_INLINE inline bool CVelkInterpreter::integer_of_leaves(const token_fncall& call, block_instance& scope,
                                                                const value* callee, std::int32_t& number) {
    if (!callee || !callee->is_builtin()) return false;
    const std::uint32_t id = callee->builtin_id();
    // The resolver knows whether both arguments are literals or references.
    if (!call.has_leaf_pair || !is_arithmetic(id)) return false;
    const node_ptr* operands = call.arguments.data();
    std::int32_t left = 0;
    std::int32_t right = 0;
    if (!leaf_integer(*operands[0], scope, left) || !leaf_integer(*operands[1], scope, right)) return false;
    number = integer_pair(id, left, right);
    return true;
}

// Arithmetic on two literals or references, the commonest argument and
// condition, done at once when `callee` is one of the arithmetic built-ins:
// true, with the value in `into`. What the recursive evaluator did for it
// after the lookup (the operands in order, the routine) is done in the same
// order; it looked the name up a second time, which could only find the
// same.
VELK_HOT_INLINE inline bool CVelkInterpreter::arithmetic_of_leaves(const token_fncall& call, block_instance& scope,
                                                                   const value* callee, value& into) {
    // Two integers, the commonest case, without making values first.
    std::int32_t number = 0;
    if (integer_of_leaves(call, scope, callee, number)) [[likely]] {
        into = stack_guard::tripped() ? value() : value::integer(number);
        return true;
    }
    if (!callee || !callee->is_builtin() || !call.has_leaf_pair || !is_arithmetic(callee->builtin_id())) return false;
    const node_ptr* operands = call.arguments.data();
    value pair[2];
    leaf_value(*operands[0], scope, pair[0]);
    leaf_value(*operands[1], scope, pair[1]);
    into = arithmetic(callee->builtin_id(), pair, call.where);
    return true;
}

VELK_HOT_INLINE inline value CVelkInterpreter::arithmetic(std::uint32_t id, value (&pair)[2], source_position where) {
    if (stack_guard::tripped()) return value();
    if (pair[0].is_integer() && pair[1].is_integer()) [[likely]]
        return integer_pair_result(id, pair[0].as_integer(), pair[1].as_integer());
    if (id == BUILTIN_MATHSUB) return subtract_numbers(*this, pair, where);
    if (id == BUILTIN_MATHADD) return add_numbers(*this, pair, where);
    return multiply_numbers(*this, pair, where);
}

// Takes a frame record off the stack: the frame first (it puts back what
// hangs from it if the call was left early, and drops its function), then
// the registers of a compiled body, then its parameters, in the order of a
// list of them.
VELK_HOT_INLINE inline void CVelkInterpreter::pop_frame() {
    auto& record = top_record<frame_record>(stack_);
    value* slots = record.frame.slots;
    const std::size_t slot_count = record.slot_count();
    if (slot_count <= builtin_record::inline_values) {
        // Registers, then up to two parameters, from the last.
        record.~frame_record();
        delete_values(slots, slot_count);
        stack_.pop(frame_record::bytes(slot_count));
        return;
    }
    const std::size_t parameters = record.frame.running->function_definition().frame_names.size();
    record.~frame_record();
    for (std::size_t i = parameters; i < slot_count; ++i) slots[i].~value();
    delete_values(slots, parameters);
    stack_.pop(frame_record::bytes(slot_count));
}

// The truth of a value, which is taken (deleted) by the test.
[[gnu::noinline]] static bool take_truth(value& tested) {
    const value taken = std::move(tested);
    return taken.is_integer() ? taken.as_integer() != 0 : is_true(taken);
}

// The truth of a literal or a reference as a condition.
[[gnu::noinline]] bool CVelkInterpreter::leaf_is_true(const CVelkToken& leaf, block_instance& scope) {
    value known;
    leaf_value(leaf, scope, known);
    return is_true(known);
}

// A condition of arithmetic on two literals or references (as
// arithmetic_of_leaves): false when `callee` is not arithmetic.
[[gnu::noinline]] bool CVelkInterpreter::condition_of_leaves(const token_fncall& call, block_instance& scope,
                                                             const value* callee, bool& taken) {
    value known;
    if (!arithmetic_of_leaves(call, scope, callee, known)) return false;
    taken = known.is_integer() ? known.as_integer() != 0 : is_true(known);
    return true;
}

// arithmetic() of two values it takes.
[[gnu::noinline]] value CVelkInterpreter::arithmetic_taking(std::uint32_t id, value& first, value& second,
                                                            source_position where) {
    value pair[2] = {std::move(first), std::move(second)};
    return arithmetic(id, pair, where);
}

// Begins the body of the call on top, whose arguments are done: its frame
// replaces `tail_caller`'s (or null) as a tail call may, is entered, and
// its record becomes the innermost running call. Returns that record.
VELK_HOT_INLINE inline frame_record& CVelkInterpreter::begin_body(frame_record& record, frame_record* tail_caller) {
    if (tail_caller) [[unlikely]] {
        // The caller is the innermost running call.
        VELK_ASSERT(running_call_ == tail_caller);
        if (tail_call::reuse_caller_record(stack_, *tail_caller, record)) {
            tail_caller->tag.kind = kind_running_call;
            return *tail_caller;
        }
        // Its own caller becomes the one the callee was made in.
        running_call_ = tail_caller->caller;
        frame_record& moved = tail_call::replace_caller(stack_, *tail_caller, record);
        moved.frame.enter();
        moved.begin_running(running_call_);
        return moved;
    }
    record.frame.enter();
    record.begin_running(running_call_);
    return record;
}

void CVelkInterpreter::pop_running_frame() noexcept {
    running_call_ = top_record<frame_record>(stack_).caller;
    pop_frame();
}

void CVelkInterpreter::pop_builtin() {
    auto& record = top_record<builtin_record>(stack_);
    if (record.values == record.inline_) {
        delete_values(record.inline_, builtin_record::inline_values);
    } else {
        const std::size_t count = record.call->arguments.size();
        delete_values(record.values, count);
        node_pool::release(record.values, count * sizeof(value));
    }
    stack_.pop(sizeof(builtin_record));
}

void CVelkInterpreter::unwind_to_base() noexcept {
    for (;;) {
        switch (stack_.top_tag().kind) {
        case kind_base: stack_.pop(sizeof(base_record)); return;
        case kind_rest_of_block:
        case kind_rest_of_function: stack_.pop(sizeof(block_record)); break;
        case kind_arguments_of_call:
        case kind_compiled_arguments: pop_frame(); break;
        case kind_running_call:
        case kind_compiled_call:
            running_call_ = top_record<frame_record>(stack_).caller;
            pop_frame();
            break;
        case kind_condition: stack_.pop(sizeof(condition_record)); break;
        case kind_first_operand: stack_.pop(sizeof(first_operand_record)); break;
        case kind_second_operand:
            top_record<second_operand_record>(stack_).~second_operand_record();
            stack_.pop(sizeof(second_operand_record));
            break;
        default: pop_builtin(); break;
        }
    }
}

value CVelkInterpreter::evaluate(const CVelkToken& start, block_instance& start_scope) {
    return run_machine(&start, &start_scope, nullptr);
}

value CVelkInterpreter::run_statements(block_instance& block) { return run_machine(nullptr, &block, block.code); }

value CVelkInterpreter::run_machine(const CVelkToken* start, block_instance* start_scope,
                                    const token_body* statements_of) {
    std::byte* base = stack_.push(sizeof(base_record));
    if (!base) return value();
    new (base) base_record{record_tag{0, kind_base}};
    try {
        return run_loop(start, start_scope, statements_of);
    } catch (const std::bad_alloc&) {
        // The system has no more memory: the run ends with its fatal line,
        // whose backtrace is what runs now.
        guard_tripped();
        unwind_to_base();
        throw;
    } catch (...) {
        // Load-bearing (evaluation is exception-safe): every record of this
        // evaluation is undone, the newest first, as a recursive
        // evaluator's frames would be.
        unwind_to_base();
        throw;
    }
}

// Dispatch of compiled instructions: by computed goto where the compiler
// has it, else by the switch.
#if defined(__GNUC__)
#define VELK_COMPUTED_GOTO 1
// A statement and labels: neither can be parenthesised.
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define NEXT_INSTRUCTION() goto* instruction_labels[static_cast<std::size_t>(pc->op)]
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define INSTRUCTION(name) \
    case opcode::name:    \
        op_##name
#else
#define VELK_COMPUTED_GOTO 0
#define NEXT_INSTRUCTION() continue
#define INSTRUCTION(name) case opcode::name
#endif

// The loop. Its state: the node to evaluate and its scope, or the value
// just given (`result`); block statements run from `body`'s statement
// `next`, the last one checked at entry when `check_last` (a function's top
// block, whose last statement the recursive evaluator evaluated by a call).
// Every evaluation entered (`evaluate_node`) checks the stack guard, which
// is also the check for interrupts and the time limit: every call passes
// through one, and nothing else can repeat without bound.
value CVelkInterpreter::run_loop(const CVelkToken* node, block_instance* scope, const token_body* body) {
    value result;
    std::uint32_t next = 0;
    bool check_last = true;
    const token_fncall* call = nullptr;
    const value* callee = nullptr;  // what `call`'s name is bound to
    closure* function = nullptr;
    std::uint32_t id = 0;
    bool taken = false;
    frame_record* tail_caller = nullptr;
    const instruction* pc = nullptr;  // where a compiled body begins
    compiled_exit stop;
    if (body) goto run_block_statements;

evaluate_node:
    if (stack_guard::trip_if_exhausted()) {
        result = value();
        goto give;
    }
#ifdef VELK_HEARTBEAT
    heartbeat::count_evaluation();
#endif
dispatch:
    switch (node->kind_code) {
    case KIND_NUM: result = value::integer(static_cast<const token_num*>(node)->number); goto give;
    case KIND_STRING: result = value::of_node(node); goto give;
    case KIND_VARNAME: result = evaluate_reference(*static_cast<const token_varname*>(node), *scope); goto give;
    case KIND_BODY: {
        const auto& block = *static_cast<const token_body*>(node);
        // A block of one statement that binds nothing (most branches of
        // "if") is its statement, in the same scope: what
        // run_block_statements does for it, without its state.
        if (block.statements.size() == 1 && block.assigns.empty()) {
            node = block.statements.only().get();
            goto dispatch;
        }
        if (block.statements.empty()) {
            result = value();
            goto give;
        }
        scope = block.assigns.empty() ? scope : &scope->owner->enter(block);
        body = &block;
        next = 0;
        check_last = false;
        goto run_block_statements;
    }
    case KIND_FNCALL: {
        call = static_cast<const token_fncall*>(node);
        callee = find_binding(*scope, call->site, root_);
    dispatch_callee:
        if (!callee || !callee->is_builtin()) {
            if (!callee || !*callee) {
                result = report_unknown_function(*call, callee);
                goto give;
            }
            if (callee->is_function()) {
                function = callee->as_function();
                goto start_call;
            }
            result = report_not_a_function(*call, *callee);
            goto give;
        }
        // The commonest built-ins run here directly, without an argument
        // list; only the routine is kept, as the arguments may rebind the
        // name.
        id = callee->builtin_id();
        if (id == BUILTIN_IF) goto start_if;
        if (is_arithmetic_pair(id, *call)) goto start_arithmetic;
        goto start_builtin;
    }
    case KIND_ASSIGN: result = evaluate_assignment(*static_cast<const token_assign*>(node), *scope); goto give;
    default: result = report_error(messages::invalid_node, place_of(*node)); goto give;
    }

// An argument or operand that is not evaluated at once. A call of a
// user-defined function goes straight to the call.
// Arithmetic on literals and references is done at once.
evaluate_operand:
    if (node->kind_code == KIND_FNCALL && !stack_guard::trip_if_exhausted()) {
        call = static_cast<const token_fncall*>(node);
        callee = find_binding(*scope, call->site, root_);
        if (callee && callee->is_function()) {
            function = callee->as_function();
            goto start_call;
        }
        if (arithmetic_of_leaves(*call, *scope, callee, result)) goto give;
        goto evaluate_looked_up_call;
    }
    goto evaluate_node;

// The evaluation of `call`, whose name was just looked up (`callee`), with
// the check of the evaluation entered (evaluate_node); the lookup has no
// effect and nothing ran since, so looking again would find the same.
evaluate_looked_up_call:
    if (stack_guard::trip_if_exhausted()) {
        result = value();
        goto give;
    }
#ifdef VELK_HEARTBEAT
    heartbeat::count_evaluation();
#endif
    goto dispatch_callee;

// The statements of `body` in `scope` from `next`: each value but the last
// is deleted before the next statement runs. An assignment whose value is
// not used only binds: the value it would yield is a second copy of its
// right-hand side, and nothing can tell it was never made.
run_block_statements : {
    const node_list& statements = body->statements;
    if (statements.empty()) {
        result = value();
        goto give;
    }
    const std::size_t last = statements.size() - 1;
    for (; next < last; ++next) {
        const CVelkToken& statement = *statements[next];
        if (statement.kind_code == KIND_ASSIGN) {
            bind_assignment(static_cast<const token_assign&>(statement), *scope);
            continue;
        }
        std::byte* memory = stack_.push(sizeof(block_record));
        // At the stack's maximum the guard is tripped: the statement would
        // yield nothing at once.
        if (!memory) continue;
        new (memory)
            block_record{scope, body, record_tag{next + 1, check_last ? kind_rest_of_function : kind_rest_of_block}};
        node = &statement;
        goto evaluate_node;
    }
    node = statements[last].get();
    if (check_last) goto evaluate_node;
    goto dispatch;
}

// A call of a user-defined function: the frame and its slots are pushed,
// the arguments evaluated straight into the slots, then the body runs with
// the function's top block hung from the frame.
start_call : {
    const token_fndef& definition = function->function_definition();
    if (definition.param_names.size() != call->arguments.size()) {
        result = report_argument_count(call, definition.param_names.size(), call->arguments.size());
        goto give;
    }
    const std::size_t slot_count = frame_slots_of(definition);
    std::byte* memory = stack_.push(frame_record::bytes(slot_count));
    if (!memory) {
        result = value();
        goto give;
    }
    auto* slots = reinterpret_cast<value*>(memory);
    make_empty_values(slots, slot_count);
    new (memory + slot_count * sizeof(value)) frame_record(*function, slots, call, scope);
}
fill_arguments : {
    auto& record = top_record<frame_record>(stack_);
    const token_fndef& definition = record.frame.running->function_definition();
    const argument_list& arguments = record.call->arguments;
    const std::size_t count = arguments.size();
    for (std::size_t i = record.tag.progress; i < count; ++i) {
        const CVelkToken& argument = *arguments[i];
        value& slot = record.frame.slots[definition.param_slots[i]];
        if (is_leaf(argument)) {
            leaf_value(argument, *record.scope, slot);
            continue;
        }
        record.tag.progress = static_cast<std::uint32_t>(i);
        node = &argument;
        scope = record.scope;
        // As evaluate_operand does, with arithmetic straight into the slot.
        if (argument.kind_code != KIND_FNCALL) goto evaluate_node;
        if (stack_guard::trip_if_exhausted()) continue;
        call = static_cast<const token_fncall*>(node);
        callee = find_binding(*scope, call->site, root_);
        if (callee && callee->is_function()) {
            function = callee->as_function();
            goto start_call;
        }
        if (!arithmetic_of_leaves(*call, *scope, callee, slot)) goto evaluate_looked_up_call;
    }
    if (stack_guard::tripped()) {
        pop_frame();
        result = value();
        goto give;
    }
    tail_caller = tail_call::replaceable_caller(stack_, record, host_functions_);
}
    // The top record's call, arguments done, begins; `tail_caller`: the caller
    // whose frame it replaces, or null.
    {
        frame_record& entered = begin_body(top_record<frame_record>(stack_), tail_caller);
        scope = &entered.frame.running->top;
        // A compiled body runs its instructions (run_compiled), in a frame
        // that has its registers.
        if (const compiled_body* code = scope->owner->function_definition().compiled.get();
            code && has_registers(scope->owner->function_definition(), entered.slot_count())) {
            entered.tag.kind = kind_compiled_call;
            pc = code->code.data();
            goto run_compiled;
        }
    }
// The body of the innermost running call, walked; `scope` its top block.
walk_body : {
    body = scope->code;
    // A body of one statement: that statement is its last, entered with
    // the check, as run_block_statements enters it.
    if (body->statements.size() == 1) {
        node = body->statements.only().get();
        goto evaluate_node;
    }
    next = 0;
    check_last = true;
    goto run_block_statements;
}

// "if": the condition is evaluated where the call runs (routines are given
// no scope of their own), then the branch taken runs in its place.
start_if : {
    if (!call->has_if_form && !has_if_form(call->arguments)) {
        result = report_error(messages::invalid_if_arguments, call->where);
        goto give;
    }
    const CVelkToken& condition = *call->arguments[0];
    if (is_leaf(condition)) {
        // Evaluated at once, with the check of the evaluation it would be.
        if (stack_guard::trip_if_exhausted()) {
            result = value();
            goto give;
        }
        std::int32_t number = 0;
        if (leaf_integer(condition, *scope, number)) {
            taken = number != 0;
            goto take_branch;
        }
        value known;
        leaf_value(condition, *scope, known);
        if (stack_guard::tripped()) {
            result = value();
            goto give;
        }
        taken = is_true(known);
        goto take_branch;
    }
    callee = nullptr;
    if (condition.kind_code == KIND_FNCALL) {
        // As an operand is (evaluate_operand), without a record for
        // arithmetic on literals and references.
        if (stack_guard::trip_if_exhausted()) {
            result = value();
            goto give;
        }
        callee = find_binding(*scope, static_cast<const token_fncall&>(condition).site, root_);
        std::int32_t number = 0;
        if (integer_of_leaves(static_cast<const token_fncall&>(condition), *scope, callee, number)) [[likely]] {
            if (stack_guard::tripped()) {
                result = value();
                goto give;
            }
            taken = number != 0;
            goto take_branch;
        }
        value known;
        if (arithmetic_of_leaves(static_cast<const token_fncall&>(condition), *scope, callee, known)) {
            if (stack_guard::tripped()) {
                result = value();
                goto give;
            }
            taken = known.is_integer() ? known.as_integer() != 0 : is_true(known);
            goto take_branch;
        }
    }
    std::byte* memory = stack_.push(sizeof(condition_record));
    if (!memory) {
        result = value();
        goto give;
    }
    new (memory) condition_record{call, scope, record_tag{0, kind_condition}};
    node = &condition;
    if (condition.kind_code != KIND_FNCALL) goto evaluate_node;
    call = static_cast<const token_fncall*>(node);
    if (callee && callee->is_function()) {
        function = callee->as_function();
        goto start_call;
    }
    goto evaluate_looked_up_call;
}
take_branch:
    node = branch_taken(call->arguments, taken, result);
    if (!node) goto give;
    goto dispatch;

// "mathadd", "mathsub" or "mathmul" of two operands, without an argument
// list.
start_arithmetic : {
    value first;
    if (is_leaf(*call->arguments[0])) {
        leaf_value(*call->arguments[0], *scope, first);
    } else {
        std::byte* memory = stack_.push(sizeof(first_operand_record));
        if (!memory) {
            result = value();
            goto give;
        }
        new (memory) first_operand_record{call, scope, record_tag{id, kind_first_operand}};
        node = call->arguments[0].get();
        goto evaluate_operand;
    }
    result = std::move(first);
}
second_operand : {
    std::int32_t right = 0;
    if (result.is_integer() && is_leaf(*call->arguments[1]) && leaf_integer(*call->arguments[1], *scope, right))
        [[likely]] {
        // Two integers, as for the operands of a call below.
        const std::int32_t left = result.as_integer();
        result = stack_guard::tripped() ? value() : value::integer(integer_pair(id, left, right));
        goto give;
    }
    value pair[2];
    pair[0] = std::move(result);
    if (is_leaf(*call->arguments[1])) {
        leaf_value(*call->arguments[1], *scope, pair[1]);
    } else {
        std::byte* memory = stack_.push(sizeof(second_operand_record));
        if (!memory) {
            result = value();
            goto give;
        }
        new (memory) second_operand_record{call, std::move(pair[0]), record_tag{id, kind_second_operand}};
        node = call->arguments[1].get();
        goto evaluate_operand;
    }
    result = arithmetic(id, pair, call->where);
    goto give;
}

// Any other built-in (or a host's function): its arguments are evaluated
// into a list, then its routine runs.
start_builtin : {
    const builtin_row* row = id < builtin_table().size() ? &builtin_table()[id] : nullptr;
    if (row && !row->eval_args) {
        native_call request{*this, {}, call->arguments, scope, call->where};
        result = row->entry(request);
        goto give;
    }
    std::byte* memory = stack_.push(sizeof(builtin_record));
    if (!memory) {
        result = value();
        goto give;
    }
    auto* record = new (memory) builtin_record{call, scope, nullptr, id, {}, record_tag{0, kind_arguments_of_builtin}};
    const std::size_t count = call->arguments.size();
    record->values = record->inline_;
    if (count > builtin_record::inline_values) [[unlikely]] {
        // Load-bearing (the memory limit counts argument lists): a runaway
        // recursion through the arguments of a call with many of them holds
        // one list a level.
        auto* values = static_cast<value*>(node_pool::allocate(count * sizeof(value)));
        for (std::size_t i = 0; i < count; ++i) new (&values[i]) value();
        record->values = values;
    }
}
fill_builtin_arguments : {
    auto& record = top_record<builtin_record>(stack_);
    const argument_list& arguments = record.call->arguments;
    const std::size_t count = arguments.size();
    for (std::size_t i = record.tag.progress; i < count; ++i) {
        if (is_leaf(*arguments[i])) {
            leaf_value(*arguments[i], *record.scope, record.values[i]);
            continue;
        }
        record.tag.progress = static_cast<std::uint32_t>(i);
        node = arguments[i].get();
        scope = record.scope;
        goto evaluate_operand;
    }
    if (!stack_guard::tripped()) {
        const auto values = std::span<const value>(record.values, count);
        native_call request{*this, values, {}, record.scope, record.call->where};
        const std::uint32_t routine = record.id;
        result = routine < builtin_table().size()
                     ? builtin_table()[routine].entry(request)
                     : host_functions_.call(routine, values, *this, *record.scope, record.call->where);
    } else {
        result = value();
    }
    pop_builtin();
    goto give;
}

// The compiled body of the innermost running call, from `pc` (null: from
// its `resume`, with the value given), until it needs the loop.
run_compiled:
    switch (run_compiled(pc, result, stop)) {
    case compiled_stop::give: goto give;
    case compiled_stop::general_way:
        call = stop.call;
        callee = stop.callee;
        scope = stop.scope;
        goto dispatch_callee;
    case compiled_stop::walk_body: scope = stop.scope; goto walk_body;
    }

// `result` goes to the record on top.
give:
    switch (stack_.top_tag().kind) {
    case kind_base: stack_.pop(sizeof(base_record)); return result;
    case kind_rest_of_block:
    case kind_rest_of_function: {
        const auto& record = top_record<block_record>(stack_);
        result = value();
        scope = record.own;
        body = record.code;
        next = record.tag.progress;
        check_last = record.tag.kind == kind_rest_of_function;
        stack_.pop(sizeof(block_record));
        goto run_block_statements;
    }
    case kind_arguments_of_call: {
        auto& record = top_record<frame_record>(stack_);
        const std::uint32_t i = record.tag.progress;
        record.frame.slots[record.frame.running->function_definition().param_slots[i]] = std::move(result);
        record.tag.progress = i + 1;
        goto fill_arguments;
    }
    case kind_running_call: {
        auto& record = top_record<frame_record>(stack_);
        record.frame.leave();
        running_call_ = record.caller;
        pop_frame();
        goto give;
    }
    case kind_compiled_call:
    case kind_compiled_arguments:
        // Load-bearing (a compiled body waits in its own record): the value
        // goes to the instruction the innermost running call resumes at.
        pc = nullptr;
        goto run_compiled;
    case kind_condition: {
        const auto& record = top_record<condition_record>(stack_);
        call = record.call;
        scope = record.scope;
        stack_.pop(sizeof(condition_record));
        if (stack_guard::tripped()) {
            result = value();
            goto give;
        }
        taken = result.is_integer() ? result.as_integer() != 0 : is_true(result);
        result = value();
        goto take_branch;
    }
    case kind_first_operand: {
        auto& record = top_record<first_operand_record>(stack_);
        call = record.call;
        scope = record.scope;
        id = record.tag.progress;
        if (is_leaf(*call->arguments[1])) {
            stack_.pop(sizeof(first_operand_record));
            goto second_operand;
        }
        // The record becomes the one that holds the first operand, in place.
        static_assert(sizeof(first_operand_record) == sizeof(second_operand_record));
        void* memory = &record;
        new (memory) second_operand_record{call, std::move(result), record_tag{id, kind_second_operand}};
        node = call->arguments[1].get();
        goto evaluate_operand;
    }
    case kind_second_operand: {
        auto& record = top_record<second_operand_record>(stack_);
        if (record.first.is_integer() && result.is_integer()) [[likely]] {
            // Two integers: no value to release, no routine to call, and
            // arithmetic() would give the same.
            const std::int32_t left = record.first.as_integer();
            const std::int32_t right = result.as_integer();
            id = record.tag.progress;
            stack_.pop(sizeof(second_operand_record));
            result = stack_guard::tripped() ? value() : value::integer(integer_pair(id, left, right));
            goto give;
        }
        value pair[2];
        pair[0] = std::move(record.first);
        pair[1] = std::move(result);
        call = record.call;
        id = record.tag.progress;
        record.~second_operand_record();
        stack_.pop(sizeof(second_operand_record));
        result = arithmetic(id, pair, call->where);
        goto give;
    }
    default: {
        auto& record = top_record<builtin_record>(stack_);
        const std::uint32_t i = record.tag.progress;
        record.values[i] = std::move(result);
        record.tag.progress = i + 1;
        goto fill_builtin_arguments;
    }
    }
}

// The compiled body of the innermost running call (nodes/compiled_form.h),
// from `pc`, in `regs`, its scope its function's top block. Each
// instruction does what walking its node does at the same point, in the
// same order; where its guard refuses, the node is evaluated the general
// way above its record, and the value comes back through `give`
// (kind_compiled_call, kind_compiled_arguments) to the instruction `resume`
// names. Load-bearing (a computed goto runs no destructor): no value lives
// in a scope of an instruction when it dispatches the next; values are made
// and deleted in the helpers below.
CVelkInterpreter::compiled_stop CVelkInterpreter::run_compiled(const instruction* pc, value& result,
                                                               compiled_exit& stop) {
    frame_record* running = running_call_;
    block_instance* scope = &running->frame.running->top;
    // Where targets lie, by target_kind: the registers; the slots of the
    // frame on top whose arguments compiled code evaluates (argument i goes
    // to slot i: begin_call sends a callee whose parameters repeat a name
    // the general way); the value register.
    value* bases[3] = {running->frame.slots, nullptr, &result};
    static_assert(static_cast<int>(target_kind::register_) == 0 && static_cast<int>(target_kind::argument) == 1 &&
                  static_cast<int>(target_kind::value) == 2);
    value*& regs = bases[0];
    value*& args = bases[1];
    const token_fncall* call = nullptr;
    const value* callee = nullptr;
    closure* function = nullptr;
    bool taken = false;
    // The binding of a name no parameter binds: find_binding, whose first
    // shortcut the compiler has already taken.
    auto find_not_parameter = [&](const name_site& site, block_instance& from) -> const value* {
        VELK_ASSERT(site.parameter_slot < 0);
        if (!root_.symbols.may_be_bound_outside_root(site.name)) [[likely]] {
            value* found = &root_.slots[site.name];
#if VELK_CHECKED
            check_lookup(found, from, site.name, root_);
#endif
            return found;
        }
        return find_binding(from, site, root_);
    };
    // Where an instruction puts its value; `result` is the value register.
    auto target_of = [&](const instruction& in) -> value& { return bases[static_cast<int>(in.into)][in.dest]; };
#if VELK_COMPUTED_GOTO
#define VELK_INSTRUCTION_LABEL(name, meaning) &&op_##name,
    static void* const instruction_labels[] = {VELK_INSTRUCTIONS(VELK_INSTRUCTION_LABEL)};
#undef VELK_INSTRUCTION_LABEL
#endif
    if (!pc) {
        // A value given: to the instruction the running call resumes at.
    resume:
        pc = running->resume;
        if (stack_.top_tag().kind == kind_compiled_arguments) args = top_record<frame_record>(stack_).frame.slots;
        // The value register is written again before any instruction reads it.
        // NOLINTNEXTLINE(bugprone-use-after-move)
        if (pc->into != target_kind::value) target_of(*pc) = std::move(result);
        pc += pc->next;
    }
#if VELK_COMPUTED_GOTO
    NEXT_INSTRUCTION();
#endif
    for (;;) {
        switch (pc->op) {
            INSTRUCTION(integer) : target_of(*pc) = value::integer(pc->imm);
            ++pc;
            NEXT_INSTRUCTION();
            INSTRUCTION(string) : target_of(*pc) = value::of_node(pc->node);
            ++pc;
            NEXT_INSTRUCTION();
            INSTRUCTION(nothing) : target_of(*pc) = value();
            ++pc;
            NEXT_INSTRUCTION();
            INSTRUCTION(parameter) : {
                const value& bound = regs[pc->a];
#if VELK_CHECKED
                VELK_ASSERT(find_binding(*scope, static_cast<const token_varname*>(pc->node)->site, root_) == &bound);
#endif
                if (bound && !bound.is_function()) [[likely]]
                    target_of(*pc) = bound.share();
                else
                    target_of(*pc) = evaluate_reference(*static_cast<const token_varname*>(pc->node), *scope);
                ++pc;
                NEXT_INSTRUCTION();
            }
            INSTRUCTION(reference)
                : target_of(*pc) = evaluate_reference(*static_cast<const token_varname*>(pc->node), *scope);
            ++pc;
            NEXT_INSTRUCTION();
            INSTRUCTION(bind) : bind_assignment(*static_cast<const token_assign*>(pc->node), *scope);
            ++pc;
            NEXT_INSTRUCTION();
            INSTRUCTION(assignment) : {
                // As evaluate_node enters it.
                if (stack_guard::trip_if_exhausted())
                    target_of(*pc) = value();
                else
                    target_of(*pc) = evaluate_assignment(*static_cast<const token_assign*>(pc->node), *scope);
                ++pc;
                NEXT_INSTRUCTION();
            }
            INSTRUCTION(clear) : result = value();
            ++pc;
            NEXT_INSTRUCTION();
            INSTRUCTION(arithmetic_of_parameter_and_literal) : {
                call = static_cast<const token_fncall*>(pc->node);
                callee = find_not_parameter(call->site, *scope);
                const value& left = regs[pc->left];
                if (callee && callee->is_builtin(static_cast<std::uint32_t>(pc->imm)) && left.is_integer()) [[likely]] {
                    target_of(*pc) = stack_guard::tripped()
                                         ? value()
                                         : value::integer(integer_pair(static_cast<std::uint32_t>(pc->imm),
                                                                       left.as_integer(), pc->right));
                    ++pc;
                    NEXT_INSTRUCTION();
                }
                if (arithmetic_of_leaves(*call, *scope, callee, target_of(*pc))) {
                    ++pc;
                    NEXT_INSTRUCTION();
                }
                goto compiled_the_general_way;
            }
            INSTRUCTION(arithmetic_of_leaves) : {
                // As an operand is evaluated (evaluate_operand), without its
                // check: no repetition passes through arithmetic alone.
                call = static_cast<const token_fncall*>(pc->node);
                callee = find_not_parameter(call->site, *scope);
                std::int32_t number = 0;
                if (integer_of_shapes(*pc, callee, regs, number)) [[likely]] {
                    target_of(*pc) = stack_guard::tripped() ? value() : value::integer(number);
                    ++pc;
                    NEXT_INSTRUCTION();
                }
                if (arithmetic_of_leaves(*call, *scope, callee, target_of(*pc))) {
                    ++pc;
                    NEXT_INSTRUCTION();
                }
                goto compiled_the_general_way;
            }
            INSTRUCTION(begin_call) : {
                call = static_cast<const token_fncall*>(pc->node);
                // As evaluate_node enters a call. Load-bearing (every
                // repetition passes through a check): the guard is
                // checked on entering every user call; "if" and
                // arithmetic repeat nothing by themselves.
                if (stack_guard::trip_if_exhausted()) {
                    target_of(*pc) = value();
                    pc += pc->next;
                    NEXT_INSTRUCTION();
                }
#ifdef VELK_HEARTBEAT
                heartbeat::count_evaluation();
#endif
                callee = find_binding(*scope, call->site, root_);
                if (!callee || !callee->is_function()) goto compiled_the_general_way;
                function = callee->as_function();
                const token_fndef& definition = function->function_definition();
                // One compare for the three questions of a call: is the
                // definition prepared, does it take as many arguments,
                // does argument i go to slot i.
                if (definition.compiled_arity != static_cast<std::uint32_t>(pc->imm)) [[unlikely]] {
                    // A call from compiled code prepares its callee at once.
                    if (!definition.calls_prepared) prepare_calls(definition);
                    if (definition.param_names.size() != call->arguments.size()) {
                        target_of(*pc) =
                            report_argument_count(call, definition.param_names.size(), call->arguments.size());
                        pc += pc->next;
                        NEXT_INSTRUCTION();
                    }
                    if (!definition.params_in_order) goto compiled_the_general_way;
                }
                const std::size_t slot_count = definition.frame_slot_count;
                std::byte* memory = stack_.push(frame_record::bytes(slot_count));
                if (!memory) {
                    target_of(*pc) = value();
                    pc += pc->next;
                    NEXT_INSTRUCTION();
                }
                auto* slots = reinterpret_cast<value*>(memory);
                make_empty_values(slots, slot_count);
                new (memory + slot_count * sizeof(value))
                    frame_record(*function, slots, call, scope, kind_compiled_arguments);
                args = slots;
                ++pc;
                NEXT_INSTRUCTION();
            }
            INSTRUCTION(begin_arithmetic) : INSTRUCTION(begin_if) : {
                // The name holds that very built-in (imm).
                call = static_cast<const token_fncall*>(pc->node);
                callee = find_not_parameter(call->site, *scope);
                if (!callee || !callee->is_builtin(static_cast<std::uint32_t>(pc->imm))) goto compiled_the_general_way;
                ++pc;
                NEXT_INSTRUCTION();
            }
            INSTRUCTION(arithmetic) : {
                value& first = regs[pc->a];
                value& second = result;
                const auto id = static_cast<std::uint32_t>(pc->imm);
                if (first.is_integer() && second.is_integer()) [[likely]] {
                    target_of(*pc) = stack_guard::tripped()
                                         ? value()
                                         : value::integer(integer_pair(id, first.as_integer(), second.as_integer()));
                } else {
                    target_of(*pc) =
                        arithmetic_taking(id, first, second, static_cast<const token_fncall*>(pc->node)->where);
                }
                ++pc;
                NEXT_INSTRUCTION();
            }
            INSTRUCTION(if_on_parameter) : {
                call = static_cast<const token_fncall*>(pc->node);
                callee = find_not_parameter(call->site, *scope);
                if (!callee || !callee->is_builtin(BUILTIN_IF)) goto compiled_the_general_way;
                const value& bound = regs[pc->left];
#if VELK_CHECKED
                VELK_ASSERT(find_binding(*scope, static_cast<const token_varname&>(*call->arguments[0]).site, root_) ==
                            &bound);
#endif
                if (bound.is_integer()) [[likely]] {
                    pc += bound.as_integer() != 0 ? 1 : pc->a;
                    NEXT_INSTRUCTION();
                }
                taken = leaf_is_true(*call->arguments[0], *scope);
                pc += stack_guard::tripped() ? pc->b : taken ? 1 : pc->a;
                NEXT_INSTRUCTION();
            }
            INSTRUCTION(if_on_parameter_and_literal) : {
                call = static_cast<const token_fncall*>(pc->node);
                callee = find_not_parameter(call->site, *scope);
                if (!callee || !callee->is_builtin(BUILTIN_IF)) goto compiled_the_general_way;
                call = static_cast<const token_fncall*>(call->arguments[0].get());
                callee = find_not_parameter(call->site, *scope);
                const value& left = regs[pc->left];
                if (callee && callee->is_builtin(static_cast<std::uint32_t>(pc->imm)) && left.is_integer()) [[likely]] {
                    pc += stack_guard::tripped() ? pc->b
                          : integer_pair(static_cast<std::uint32_t>(pc->imm), left.as_integer(), pc->right) != 0
                              ? 2
                              : pc->a;
                    NEXT_INSTRUCTION();
                }
                // The condition the general way, into the value register, for
                // the branch_if_false that follows.
                ++pc;
                goto compiled_the_general_way;
            }
            INSTRUCTION(branch_on_leaves) : {
                // As start_if evaluates a condition that is a call, checked by
                // begin_if just before.
                call = static_cast<const token_fncall*>(pc->node);
                callee = find_not_parameter(call->site, *scope);
                std::int32_t number = 0;
                if (integer_of_shapes(*pc, callee, regs, number)) [[likely]] {
                    pc += stack_guard::tripped() ? pc->b : number != 0 ? 2 : pc->a;
                    NEXT_INSTRUCTION();
                }
                // Another operand (a name not a parameter's) or other values.
                if (integer_of_leaves(*call, *scope, callee, number)) {
                    pc += stack_guard::tripped() ? pc->b : number != 0 ? 2 : pc->a;
                    NEXT_INSTRUCTION();
                }
                if (condition_of_leaves(*call, *scope, callee, taken)) {
                    pc += stack_guard::tripped() ? pc->b : taken ? 2 : pc->a;
                    NEXT_INSTRUCTION();
                }
                // The general way, into the value register, for branch_if_false.
                goto compiled_the_general_way;
            }
            INSTRUCTION(branch_if_false) : {
                if (stack_guard::tripped()) {
                    pc += pc->b;
                    NEXT_INSTRUCTION();
                }
                taken = take_truth(result);
                pc += taken ? 1 : pc->a;
                NEXT_INSTRUCTION();
            }
            INSTRUCTION(jump) : pc += pc->a;
            NEXT_INSTRUCTION();
            INSTRUCTION(enter_call) : {
                auto& record = top_record<frame_record>(stack_);
                if (stack_guard::tripped()) {
                    pop_frame();
                    if (stack_.top_tag().kind == kind_compiled_arguments)
                        args = top_record<frame_record>(stack_).frame.slots;
                    target_of(*pc) = value();
                    ++pc;
                    NEXT_INSTRUCTION();
                }
                running->resume = pc;
                frame_record* tail_caller =
                    pc->tail ? tail_call::replaceable_caller(stack_, record, host_functions_, kind_compiled_call)
                             : nullptr;
                running = &begin_body(record, tail_caller);
                scope = &running->frame.running->top;
                const compiled_body* code = scope->owner->function_definition().compiled.get();
                if (!code) {
                    stop.scope = scope;
                    return compiled_stop::walk_body;
                }
                running->tag.kind = kind_compiled_call;
                regs = running->frame.slots;
                pc = code->code.data();
                NEXT_INSTRUCTION();
            }
            INSTRUCTION(return_value) : {
                auto& record = top_record<frame_record>(stack_);
                VELK_ASSERT(&record == running_call_);
                record.frame.leave();
                running_call_ = record.caller;
                pop_frame();
                const std::uint32_t below = stack_.top_tag().kind;
                if (below != kind_compiled_call && below != kind_compiled_arguments) return compiled_stop::give;
                // Straight back to the compiled caller.
                running = running_call_;
                regs = running->frame.slots;
                scope = &running->frame.running->top;
                goto resume;
            }
        }
    }
// What instruction `pc` stands for, the general way: `call`, whose name was
// just looked up (`callee`); its value comes back to `pc`.
compiled_the_general_way:
    running->resume = pc;
    stop = {call, callee, scope};
    return compiled_stop::general_way;
}

bool CVelkInterpreter::bind_assignment(const token_assign& assignment, block_instance& scope) {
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

}  // namespace velk::core
