// velk node model: the compiled form of a function's body, the instructions
// the evaluator runs for a call of it instead of walking its nodes. A
// definition is compiled once, when it is called again (interpreter/compiler.cpp);
// the evaluator runs the instructions (interpreter/evaluate.cpp,
// run_compiled). Each instruction keeps the node it stands for: lookups use
// the node's name site, diagnostics its place, and whatever an instruction's
// guard refuses is evaluated from that node by the general way, so that the
// text forms of code and every rule stay those of the nodes.
#pragma once

#include <cstdint>
#include <vector>

namespace velk::core {

class CVelkToken;

// The registers of a call are the slots of its frame: the parameters'
// (token_fndef::frame_names) first, then the compiled form's own. A
// "target" is where an instruction puts its value (`into`): register
// `dest`; the slot of argument `dest` in the frame of the call whose
// arguments are being evaluated (the top record); or the evaluator's value
// register, for a value taken by the very next instruction that reads one
// (an operand, a condition, a statement's value to delete) and for the
// body's own value, which no instruction but the last writes. Offsets (a, b, next) count instructions from
// the instruction itself. The guard of each instruction that looks a name up
// is the lookup itself: the name must hold that very built-in (or a
// function value); anything else goes the general way, from the node. The
// name of "if" or an arithmetic built-in that an instruction expects is not
// a parameter's (the compiler knows), so its lookup begins at the root's
// shortcut.
//
// X(name, meaning)
#define VELK_INSTRUCTIONS(X)                                                                            \
    X(integer, "target = the integer imm")                                                              \
    X(string, "target = the string literal `node`")                                                     \
    X(nothing, "target = nothing (an empty block)")                                                     \
    X(parameter, "target = what the reference `node` yields, read from register a (its parameter)")     \
    X(reference, "target = what the reference `node` yields, by the lookup")                            \
    X(bind, "binds the assignment `node` (a statement whose value is not used)")                        \
    X(assignment, "target = what the assignment `node` yields, once bound")                             \
    X(clear, "the value register = nothing (a statement's value not used)")                             \
    X(arithmetic_of_leaves,                                                                             \
      "target = the call `node` of two literals or references, when its name holds "                    \
      "an arithmetic built-in; else the call the general way, then the next")                           \
    X(arithmetic_of_parameter_and_literal, "arithmetic_of_leaves of a parameter and a literal")         \
    X(begin_arithmetic,                                                                                 \
      "the call `node`'s name holds the built-in imm: on to the operands; else the "                    \
      "call the general way into target, then next")                                                    \
    X(arithmetic, "target = built-in imm of register a and the value register (their values taken)")    \
    X(begin_if,                                                                                         \
      "the call `node`'s name holds \"if\" (imm): on to the condition; else the call the general way "  \
      "into target, then next")                                                                         \
    X(branch_on_leaves,                                                                                 \
      "the condition `node`, a call of two literals or references whose name holds an "                 \
      "arithmetic built-in: false, jump a; true, skip the next instruction; else the "                  \
      "condition the general way into the value register, then the next")                               \
    X(if_on_parameter,                                                                                  \
      "the call `node`, an \"if\" whose condition is a parameter (register left), when its name holds " \
      "\"if\": false, jump a; true, the next; else the call the general way into target, then next")    \
    X(if_on_parameter_and_literal,                                                                      \
      "the same for a condition of arithmetic (built-in imm) of a parameter (register left) and a "     \
      "literal (right): true, skip the next instruction; where the condition's name holds something "   \
      "else, the condition the general way into the value register, for the branch_if_false that "      \
      "follows")                                                                                        \
    X(branch_if_false, "the value register (taken) false: jump a")                                      \
    X(jump, "jump a")                                                                                   \
    X(begin_call,                                                                                       \
      "the call `node`'s name holds a function value taking as many arguments: its frame is "           \
      "pushed, on to the arguments; else the call the general way into target, then next")              \
    X(enter_call,                                                                                       \
      "the call whose arguments are done runs; its value into target; `tail`: in tail "                 \
      "position, the frame may be left early")                                                          \
    X(return_value, "the call's value is the value register")

enum class opcode : std::uint8_t {
#define VELK_OPCODE_ENUM(name, meaning) name,
    VELK_INSTRUCTIONS(VELK_OPCODE_ENUM)
#undef VELK_OPCODE_ENUM
};

enum class target_kind : std::uint8_t { register_, argument, value };

struct instruction {
    opcode op;
    target_kind into = target_kind::register_;
    bool tail = false;       // enter_call only
    std::uint32_t dest = 0;  // the target's register or argument
    std::int32_t a = 0;
    // For the branches: the offset of the stop of their "if" (the guard
    // tripped while the condition was evaluated: the "if" yields nothing).
    std::int32_t b = 0;
    std::int32_t imm = 0;
    // Where the instruction goes on once the general way gave its value, or
    // the guard tripped at its start.
    std::int32_t next = 1;
    // The operands of a call of two literals or references, known here:
    // `left_shape`/`right_shape` say whether each is a literal (its value
    // in left/right) or a parameter (its register there); a reference of
    // another name leaves the shape `other`.
    enum class shape : std::uint8_t { other, literal, parameter };
    shape left_shape = shape::other;
    shape right_shape = shape::other;
    std::int32_t left = 0;
    std::int32_t right = 0;
    const CVelkToken* node = nullptr;
};

struct compiled_body {
    std::vector<instruction> code;
};

}  // namespace velk::core
