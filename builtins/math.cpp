// velk built-ins: "mathadd", "mathsub" and "mathmul".
#include "builtins/builtins.h"
#include "builtins/math.h"

namespace velk::core {

value builtin_mathadd(native_call& call) { return add_numbers(call.host, call.values); }
value builtin_mathmul(native_call& call) { return multiply_numbers(call.host, call.values); }
value builtin_mathsub(native_call& call) { return subtract_numbers(call.host, call.values); }

}  // namespace velk::core
