// velk built-ins: "if", which takes its arguments unevaluated and runs only
// the branch taken.
#include "builtins/builtins.h"
#include "interpreter/interpreter.h"
#include "nodes/stack_guard.h"

namespace velk {

node_ptr builtin_if(CVelkInterpreter& interpreter, std::span<const node_ptr> arguments) {
    const std::size_t count = arguments.size();
    auto is_block = [](const node_ptr& node) { return node && node->kind_code == KIND_BODY; };
    if ((count != 2 && count != 3) || !is_block(arguments[1]) || (count == 3 && !is_block(arguments[2])))
        return interpreter.fail("Runtime error: invalid arguments to if()\n");

    auto& then_block = static_cast<token_body&>(*arguments[1]);
    // Built-ins are given no scope: the condition runs where the then-block
    // was written.
    bool taken = false;
    if (arguments[0] && then_block.parent()) {
        node_ptr condition = interpreter.evaluate(*arguments[0], *then_block.parent());
        if (stack_guard::tripped()) return nullptr;
        taken = condition && condition->is_true();
    }
    if (taken) return interpreter.evaluate(then_block, then_block);
    if (count == 3) {
        auto& else_block = static_cast<token_body&>(*arguments[2]);
        return interpreter.evaluate(else_block, else_block);
    }
    return make_node<token_num>(0);
}

}  // namespace velk
