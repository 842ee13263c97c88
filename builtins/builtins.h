// velk built-ins: the five routines bound in the root scope, and their
// registration.
#pragma once

#include <span>

#include "nodes/leaf_tokens.h"
#include "nodes/token_body.h"

namespace velk {

node_ptr builtin_if(CVelkInterpreter& interpreter, std::span<const node_ptr> arguments);
node_ptr builtin_mathadd(CVelkInterpreter& interpreter, std::span<const node_ptr> arguments);
node_ptr builtin_mathsub(CVelkInterpreter& interpreter, std::span<const node_ptr> arguments);
node_ptr builtin_mathmul(CVelkInterpreter& interpreter, std::span<const node_ptr> arguments);
node_ptr builtin_puts(CVelkInterpreter& interpreter, std::span<const node_ptr> arguments);

// Binds "if", "mathadd", "mathsub", "mathmul" and "puts", in that order.
void register_builtins(token_body& root_scope);

}  // namespace velk
