// velk built-ins: the table of built-in routines and its registration in the
// root scope.
#include <array>
#include <string_view>

#include "builtins/builtins.h"
#include "nodes/scope.h"

namespace velk {
namespace {

struct builtin_row {
    std::string_view name;
    native_fn entry;
    bool eval_args;
};

constexpr std::array<builtin_row, 5> builtin_table{{
    {"if", builtin_if, false},
    {"mathadd", builtin_mathadd, true},
    {"mathsub", builtin_mathsub, true},
    {"mathmul", builtin_mathmul, true},
    {"puts", builtin_puts, true},
}};

}  // namespace

void register_builtins(token_body& root_scope) {
    for (const builtin_row& row : builtin_table) {
        token_fnnative temporary(row.entry, row.eval_args);
        bind_variable(root_scope, row.name, temporary);
    }
}

}  // namespace velk
