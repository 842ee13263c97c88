// velk built-ins: "if", which takes its arguments unevaluated and runs only
// the branch taken.
#include "builtins/if.h"
#include "builtins/builtins.h"

namespace velk::core {

value builtin_if(native_call& call) {
    value result;
    if (const CVelkToken* branch = choose_branch(call.host, call.nodes, *call.scope, result, call.where))
        return call.host.evaluate(*branch, *call.scope);
    return result;
}

}  // namespace velk::core
