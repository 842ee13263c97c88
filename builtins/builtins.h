// velk built-ins: the routines bound in the root scope, one for each row of
// builtins/builtin_list.h, and their registration.
#pragma once

#include "builtins/native.h"

namespace velk::core {

// value builtin_if(native_call& call); and so on, for every row.
#define VELK_BUILTIN_ROUTINE(name, id, routine, evaluates) value routine(native_call& call);
VELK_BUILTINS(VELK_BUILTIN_ROUTINE)
#undef VELK_BUILTIN_ROUTINE

// Binds every built-in by its name, in the order of the list.
void register_builtins(root_scope& root);

}  // namespace velk::core
