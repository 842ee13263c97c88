// velk built-ins: the table of built-in routines and its registration in the
// root scope.
#include <array>

#include "builtins/builtins.h"

namespace velk::core {
namespace {

constexpr std::array<builtin_row, 5> rows{{
    {"if", builtin_if, false},
    {"mathadd", builtin_mathadd, true},
    {"mathsub", builtin_mathsub, true},
    {"mathmul", builtin_mathmul, true},
    {"puts", builtin_puts, true},
}};

}  // namespace

std::span<const builtin_row> builtin_table() { return rows; }

void register_builtins(root_scope& root) {
    for (std::uint32_t id = 0; id < rows.size(); ++id) {
        const symbol name = root.symbols.intern(rows[id].name);
        root.grow();
        root.slots[name] = value::builtin(id);
    }
}

}  // namespace velk::core
