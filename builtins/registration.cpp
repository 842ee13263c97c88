// velk built-ins: the table of built-in routines and its registration in the
// root scope.
#include <array>

#include "builtins/builtins.h"

namespace velk::core {
namespace {

// One row for each entry of builtins/builtin_list.h, in its order, so that a
// row's index is the built-in's builtin_id.
#define VELK_BUILTIN_ROW(name, id, routine, evaluates) builtin_row{#name, routine, evaluates},
constexpr std::array rows{VELK_BUILTINS(VELK_BUILTIN_ROW)};
#undef VELK_BUILTIN_ROW

static_assert(rows.size() == BUILTIN_COUNT, "one row for each builtin_id");
// Each builtin_id indexes its own row.
#define VELK_BUILTIN_CHECK(word, id, routine, evaluates) \
    static_assert(rows[BUILTIN_##id].name == #word && rows[BUILTIN_##id].entry == &(routine));
VELK_BUILTINS(VELK_BUILTIN_CHECK)
#undef VELK_BUILTIN_CHECK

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
