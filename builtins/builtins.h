// velk built-ins: the five routines bound in the root scope, and their
// registration.
#pragma once

#include "builtins/native.h"

namespace velk::core {

value builtin_if(native_call& call);
value builtin_mathadd(native_call& call);
value builtin_mathsub(native_call& call);
value builtin_mathmul(native_call& call);
value builtin_puts(native_call& call);

// Binds "if", "mathadd", "mathsub", "mathmul" and "puts", in that order.
void register_builtins(root_scope& root);

}  // namespace velk::core
