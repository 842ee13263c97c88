// velk built-ins: "mathadd", "mathsub" and "mathmul".
#include "builtins/math.h"
#include "builtins/builtins.h"

namespace velk::core {

// Each routine hands the call's evaluated arguments to a shared template in math.h; with no
// arguments mathadd gives 0 and mathmul 1.
value builtin_mathadd(native_call& call) { return add_numbers(call.host, call.values, call.where); }
value builtin_mathmul(native_call& call) { return multiply_numbers(call.host, call.values, call.where); }
value builtin_mathsub(native_call& call) { return subtract_numbers(call.host, call.values, call.where); }

}  // namespace velk::core
