// velk built-ins: the rule of "if", written once for any host. The generic
// routine runs it through builtin_host; the evaluator runs it directly (and
// runs the branch in place) when a call's name still holds this built-in.
#pragma once

#include <span>

#include "nodes/closure.h"
#include "nodes/composite_tokens.h"
#include "nodes/value_text.h"
#include "runtime/hot_path.h"
#include "runtime/messages.h"
#include "runtime/source_position.h"
#include "runtime/stack_guard.h"

namespace velk::core {

// The branch to run once the condition is known (the arguments have the
// form "if" takes), or null when there is none; `result` then holds the
// call's value, 0.
VELK_HOT_INLINE inline const CVelkToken* branch_taken(std::span<const node_ptr> arguments, bool taken, value& result) {
    if (taken) return arguments[1].get();
    if (arguments.size() == 3) return arguments[2].get();
    result = value::integer(0);
    return nullptr;
}

// Checks the arguments and evaluates the condition. Returns the branch to
// run (a block, which the caller evaluates in `scope`), or null when there is
// none to run; `result` then holds the call's value (an error value, or 0).
// `form_checked`: the caller knows the arguments have that form.
template <class Host>
VELK_HOT_INLINE inline const CVelkToken* choose_branch(Host& host, std::span<const node_ptr> arguments,
                                                       block_instance& scope, value& result, source_position where,
                                                       bool form_checked = false) {
    if (!form_checked && !has_if_form(arguments)) {
        result = host.report_error(messages::invalid_if_arguments, where);
        return nullptr;
    }
    // Routines are given no scope of their own: the condition runs where the
    // then-block was written, which is where the call runs.
    bool taken;
    {
        value condition = host.evaluate(*arguments[0], scope);
        if (stack_guard::tripped()) return nullptr;
        taken = is_true(condition);
    }
    return branch_taken(arguments, taken, result);
}

}  // namespace velk::core
