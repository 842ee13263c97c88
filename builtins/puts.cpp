// velk built-ins: "puts", which prints its arguments run together on one line.
#include <string>

#include "builtins/builtins.h"
#include "nodes/leaf_tokens.h"
#include "nodes/value_text.h"
#include "runtime/stack_guard.h"

namespace velk::core {

value builtin_puts(native_call& call) {
    std::string line;
    for (const value& argument : call.values) {
        if (argument.is_node() && argument.as_node()->kind_code == KIND_STRING)
            line += static_cast<const token_string*>(argument.as_node())->text;
        else
            append_text_form(argument, line);
    }
    // A value too deep to print trips the stack guard: print nothing of it.
    if (stack_guard::tripped()) return value();
    line += '\n';
    call.host.print(line);
    return value::integer(static_cast<std::int32_t>(call.values.size()));
}

}  // namespace velk::core
