// velk interpreter: the compiler of function bodies (nodes/compiled_form.h).
// It compiles a body whose every part is a literal, a reference, a call, an
// assignment in the top block or a block that binds nothing: the shape of
// the functions that make most calls. A body with a block that binds names
// below its top keeps no compiled form, and its calls walk its nodes. Whether a
// call's name holds "if", an arithmetic built-in or a function value is not
// known here: the instructions look each name up where the general way
// does, and go the general way when it holds something else.
#include "interpreter/compiler.h"

#include <algorithm>
#include <memory>
#include <span>
#include <string_view>

#include "builtins/native.h"
#include "nodes/leaf_tokens.h"
#include "runtime/build_kind.h"

namespace velk::core {

namespace {

// The built-in a call's name is written as (its row in builtin_table()),
// or -1.
std::int32_t builtin_named(std::string_view name) {
    const std::span<const builtin_row> table = builtin_table();
    for (std::size_t id = 0; id < table.size(); ++id)
        if (table[id].name == name) return static_cast<std::int32_t>(id);
    return -1;
}

// The arithmetic built-in a call's name is written as, or 0 ("if" is 0).
std::int32_t arithmetic_named(std::string_view name) {
    static_assert(BUILTIN_IF == 0);
    const std::int32_t id = builtin_named(name);
    constexpr auto first = static_cast<std::int32_t>(BUILTIN_MATHADD);
    constexpr auto last = static_cast<std::int32_t>(BUILTIN_MATHMUL);
    return id >= first && id <= last ? id : 0;
}

struct target {
    target_kind kind;
    std::uint32_t index;
};
constexpr target value_register{target_kind::value, 0};

class compiler {
public:
    explicit compiler(const token_fndef& definition)
        : parameters_(static_cast<std::uint32_t>(definition.frame_names.size())), next_register_(parameters_),
          registers_(parameters_) {}

    // False when the body has a part the compiled form does not run.
    bool compile(const token_body& top) {
        if (!block(top, value_register, true, true)) return false;
        emit({.op = opcode::return_value});
        thread_jumps();
        return true;
    }

    std::vector<instruction> code;
    std::uint32_t registers() const { return registers_; }

private:
    std::uint32_t take_register() {
        registers_ = std::max(registers_, next_register_ + 1);
        return next_register_++;
    }
    void give_back_register() { --next_register_; }

    std::size_t emit(instruction in) {
        code.push_back(in);
        return code.size() - 1;
    }
    std::size_t here() const { return code.size(); }
    // Makes a field of instruction `at` the offset from it to `to`.
    std::int32_t offset(std::size_t at, std::size_t to) const {
        return static_cast<std::int32_t>(static_cast<std::ptrdiff_t>(to) - static_cast<std::ptrdiff_t>(at));
    }
    instruction into(opcode op, target where, const CVelkToken* node = nullptr) const {
        return {.op = op, .into = where.kind, .dest = where.index, .node = node};
    }

    // A block that binds nothing runs in the scope it is written in: each
    // statement's value but the last is deleted before the next runs. The
    // top block may bind names: the compiled body runs in its table, where
    // an assignment binds as it does walked, and one that is not the last
    // statement only binds.
    bool block(const token_body& body, target where, bool tail, bool top = false) {
        if (!body.assigns.empty() && !top) return false;
        const std::size_t count = body.statements.size();
        if (count == 0) {
            emit(into(opcode::nothing, where));
            return true;
        }
        for (std::size_t i = 0; i + 1 < count; ++i) {
            if (body.statements[i]->kind_code == KIND_ASSIGN) {
                emit({.op = opcode::bind, .node = body.statements[i].get()});
                continue;
            }
            if (!expression(*body.statements[i], value_register, false)) return false;
            emit({.op = opcode::clear});
        }
        return expression(*body.statements[count - 1], where, tail);
    }

    bool expression(const CVelkToken& node, target where, bool tail) {
        switch (node.kind_code) {
        case KIND_NUM: {
            instruction in = into(opcode::integer, where, &node);
            in.imm = static_cast<const token_num&>(node).number;
            emit(in);
            return true;
        }
        case KIND_STRING: emit(into(opcode::string, where, &node)); return true;
        case KIND_VARNAME: {
            const auto& reference = static_cast<const token_varname&>(node);
            if (reference.site.parameter_slot >= 0) {
                instruction in = into(opcode::parameter, where, &node);
                in.a = reference.site.parameter_slot;
                emit(in);
            } else {
                emit(into(opcode::reference, where, &node));
            }
            return true;
        }
        case KIND_BODY: return block(static_cast<const token_body&>(node), where, tail);
        case KIND_ASSIGN: emit(into(opcode::assignment, where, &node)); return true;
        case KIND_FNCALL: return call(static_cast<const token_fncall&>(node), where, tail);
        default: return false;
        }
    }

    bool call(const token_fncall& node, target where, bool tail) {
        // A built-in's instructions expect a name no parameter binds.
        const bool not_parameter = node.site.parameter_slot < 0;
        if (builtin_named(node.callee_name) == BUILTIN_IF && node.has_if_form && not_parameter)
            return if_call(node, where, tail);
        if (const std::int32_t id = arithmetic_named(node.callee_name);
            id && node.arguments.size() == 2 && not_parameter)
            return arithmetic_call(node, id, where);
        instruction begin_in = into(opcode::begin_call, where, &node);
        begin_in.imm = static_cast<std::int32_t>(node.arguments.size());
        const std::size_t begin = emit(begin_in);
        for (std::size_t i = 0; i < node.arguments.size(); ++i)
            if (!expression(*node.arguments[i], {target_kind::argument, static_cast<std::uint32_t>(i)}, false))
                return false;
        instruction enter = into(opcode::enter_call, where, &node);
        enter.tail = tail;
        emit(enter);
        code[begin].next = offset(begin, here());
        return true;
    }

    // The shapes of the two operands of a call of leaves.
    static void shape_operands(instruction& in, const token_fncall& node) {
        auto shape_of = [](const CVelkToken& leaf, instruction::shape& shape, std::int32_t& operand) {
            if (leaf.kind_code == KIND_NUM) {
                shape = instruction::shape::literal;
                operand = static_cast<const token_num&>(leaf).number;
            } else if (static_cast<const token_varname&>(leaf).site.parameter_slot >= 0) {
                shape = instruction::shape::parameter;
                operand = static_cast<const token_varname&>(leaf).site.parameter_slot;
            }
        };
        shape_of(*node.arguments[0], in.left_shape, in.left);
        shape_of(*node.arguments[1], in.right_shape, in.right);
        if (in.left_shape == instruction::shape::parameter && in.right_shape == instruction::shape::literal) {
            if (in.op == opcode::arithmetic_of_leaves) in.op = opcode::arithmetic_of_parameter_and_literal;
            if (in.op == opcode::branch_on_leaves) in.op = opcode::if_on_parameter_and_literal;
        }
    }

    bool arithmetic_call(const token_fncall& node, std::int32_t id, target where) {
        if (node.has_leaf_pair) {
            instruction in = into(opcode::arithmetic_of_leaves, where, &node);
            in.imm = id;
            shape_operands(in, node);
            emit(in);
            return true;
        }
        instruction begin_in = into(opcode::begin_arithmetic, where, &node);
        begin_in.imm = id;
        const std::size_t begin = emit(begin_in);
        const std::uint32_t first = take_register();
        if (!expression(*node.arguments[0], {target_kind::register_, first}, false)) return false;
        if (!expression(*node.arguments[1], value_register, false)) return false;
        instruction in = into(opcode::arithmetic, where, &node);
        in.a = static_cast<std::int32_t>(first);
        in.imm = id;
        emit(in);
        give_back_register();
        code[begin].next = offset(begin, here());
        return true;
    }

    instruction begin_if(const token_fncall& node, target where) const {
        instruction in = into(opcode::begin_if, where, &node);
        in.imm = BUILTIN_IF;
        return in;
    }

    // begin_if; the condition and its branch; the block taken, then a jump
    // to the end; the stop (nothing into the target) and a jump to the end;
    // the other block (or 0).
    bool if_call(const token_fncall& node, target where, bool tail) {
        std::size_t begin = 0;
        const CVelkToken& condition = *node.arguments[0];
        std::vector<std::size_t> branches;
        if (condition.kind_code == KIND_FNCALL && static_cast<const token_fncall&>(condition).has_leaf_pair &&
            arithmetic_named(static_cast<const token_fncall&>(condition).callee_name) &&
            static_cast<const token_fncall&>(condition).site.parameter_slot < 0) {
            instruction test = {.op = opcode::branch_on_leaves, .into = target_kind::value, .node = &condition};
            test.imm = arithmetic_named(static_cast<const token_fncall&>(condition).callee_name);
            shape_operands(test, static_cast<const token_fncall&>(condition));
            if (test.op == opcode::if_on_parameter_and_literal) {
                // One instruction for both, standing for the "if".
                test.into = where.kind;
                test.dest = where.index;
                test.node = &node;
                begin = emit(test);
                branches.push_back(begin);
                // Its condition, given the general way, is tested here.
                branches.push_back(emit({.op = opcode::branch_if_false, .into = target_kind::value, .next = 0}));
            } else {
                begin = emit(begin_if(node, where));
                branches.push_back(emit(test));
                branches.push_back(emit({.op = opcode::branch_if_false}));
            }
        } else if (condition.kind_code == KIND_VARNAME &&
                   static_cast<const token_varname&>(condition).site.parameter_slot >= 0) {
            instruction test = into(opcode::if_on_parameter, where, &node);
            test.left = static_cast<const token_varname&>(condition).site.parameter_slot;
            begin = emit(test);
            branches.push_back(begin);
        } else {
            begin = emit(begin_if(node, where));
            if (!expression(condition, value_register, false)) return false;
            branches.push_back(emit({.op = opcode::branch_if_false}));
        }
        if (!block(static_cast<const token_body&>(*node.arguments[1]), where, tail)) return false;
        std::vector<std::size_t> to_end{emit({.op = opcode::jump})};
        const std::size_t stop = emit(into(opcode::nothing, where));
        to_end.push_back(emit({.op = opcode::jump}));
        const std::size_t other = here();
        if (node.arguments.size() == 3) {
            if (!block(static_cast<const token_body&>(*node.arguments[2]), where, tail)) return false;
        } else {
            instruction zero = into(opcode::integer, where);
            zero.imm = 0;
            emit(zero);
        }
        for (std::size_t at : branches) {
            code[at].a = offset(at, other);
            code[at].b = offset(at, stop);
        }
        for (std::size_t at : to_end) code[at].a = offset(at, here());
        code[begin].next = offset(begin, here());
        return true;
    }

    // A jump to a jump goes to where that one goes; a jump to the return
    // is the return.
    void thread_jumps() {
        for (std::size_t at = 0; at < code.size(); ++at) {
            if (code[at].op != opcode::jump) continue;
            std::size_t to = at + static_cast<std::size_t>(code[at].a);
            while (code[to].op == opcode::jump) to += static_cast<std::size_t>(code[to].a);
            if (code[to].op == opcode::return_value)
                code[at] = code[to];
            else
                code[at].a = offset(at, to);
        }
    }

    const std::uint32_t parameters_;
    std::uint32_t next_register_;
    std::uint32_t registers_;
};

}  // namespace

std::uint32_t prepare_calls(const token_fndef& definition) {
    compiler unit(definition);
    if (definition.block && unit.compile(*definition.block)) {
        definition.compiled = std::make_unique<const compiled_body>(compiled_body{std::move(unit.code)});
        definition.frame_slot_count = unit.registers();
    } else {
        definition.frame_slot_count = static_cast<std::uint32_t>(definition.frame_names.size());
    }
    definition.params_in_order = definition.frame_names.size() == definition.param_names.size();
    definition.compiled_arity =
        definition.params_in_order ? static_cast<std::uint32_t>(definition.param_names.size()) : UINT32_MAX;
    definition.calls_prepared = true;
    return definition.frame_slot_count;
}

}  // namespace velk::core
