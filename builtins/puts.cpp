// velk built-ins: "puts", which prints its arguments run together on one line.
#include <string>

#include "builtins/builtins.h"
#include "interpreter/interpreter.h"
#include "nodes/stack_guard.h"
#include "nodes/text_form.h"

namespace velk {

node_ptr builtin_puts(CVelkInterpreter& interpreter, std::span<const node_ptr> arguments) {
    std::string line;
    for (const node_ptr& argument : arguments) {
        if (!argument) continue;
        if (argument->kind_code == KIND_STRING)
            line += static_cast<const token_string&>(*argument).text;
        else
            append_text_form(*argument, line);
    }
    // A value too deep to print trips the stack guard: print nothing of it.
    if (stack_guard::tripped()) return nullptr;
    line += '\n';
    interpreter.output().write(line);
    return make_node<token_num>(static_cast<std::int32_t>(arguments.size()));
}

}  // namespace velk
