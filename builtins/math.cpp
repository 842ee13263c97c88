// velk built-ins: "mathadd", "mathsub" and "mathmul" on 32-bit integers that
// wrap around on overflow.
#include <cstdint>

#include "builtins/builtins.h"
#include "interpreter/interpreter.h"

namespace velk {
namespace {

// Two's-complement wrap-around, computed on unsigned values so that overflow
// is defined.
std::int32_t wrap(std::uint32_t value) { return static_cast<std::int32_t>(value); }
std::uint32_t bits(std::int32_t value) { return static_cast<std::uint32_t>(value); }

template <class Combine>
node_ptr fold_numbers(CVelkInterpreter& interpreter, std::span<const node_ptr> arguments,
                      std::uint32_t start, Combine combine) {
    std::uint32_t accumulator = start;
    for (const node_ptr& argument : arguments) {
        if (argument && argument->kind_code == KIND_NUM)
            accumulator = combine(accumulator, bits(static_cast<const token_num&>(*argument).number));
        else
            interpreter.diagnostics().write("Runtime warning: Math operation on non-numeric type\n");
    }
    return make_node<token_num>(wrap(accumulator));
}

}  // namespace

node_ptr builtin_mathadd(CVelkInterpreter& interpreter, std::span<const node_ptr> arguments) {
    return fold_numbers(interpreter, arguments, 0, [](std::uint32_t a, std::uint32_t b) { return a + b; });
}

node_ptr builtin_mathmul(CVelkInterpreter& interpreter, std::span<const node_ptr> arguments) {
    return fold_numbers(interpreter, arguments, 1, [](std::uint32_t a, std::uint32_t b) { return a * b; });
}

node_ptr builtin_mathsub(CVelkInterpreter& interpreter, std::span<const node_ptr> arguments) {
    auto is_number = [](const node_ptr& node) { return node && node->kind_code == KIND_NUM; };
    if (arguments.size() != 2 || !is_number(arguments[0]) || !is_number(arguments[1]))
        return interpreter.fail("Runtime error: called mathsub() with invalid arguments\n");
    std::uint32_t first = bits(static_cast<const token_num&>(*arguments[0]).number);
    std::uint32_t second = bits(static_cast<const token_num&>(*arguments[1]).number);
    return make_node<token_num>(wrap(first - second));
}

}  // namespace velk
