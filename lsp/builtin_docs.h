// velk language server: what hover and completion say of each built-in. The
// built-ins themselves are listed in builtins/builtin_list.h; this table
// follows that list's order, and the static_assert below keeps them equal.
#pragma once

#include <cstddef>
#include <iterator>
#include <string_view>

#include "builtins/builtin_list.h"

namespace velk::lsp {

// Holds the text shown for each built-in and ties it to the real list at compile time. The macro
// list is expanded into plain names, a constexpr function compares them with the table, and the
// assertion stops the build on a mismatch. Lookups then scan the table by exact name.
struct builtin_doc {
    std::string_view name;
    std::string_view signature;
    std::string_view summary;
};

inline constexpr builtin_doc builtin_docs[] = {
    {"if", "if(condition, then-block [, else-block])",
     "Evaluates the condition, then runs only the block it chooses; a false condition without an else-block "
     "gives 0. The arguments are taken as written."},
    {"mathadd", "mathadd(...)", "The sum of its integer arguments (from 0), wrapping around at 32 bits."},
    {"mathsub", "mathsub(a, b)", "a minus b, wrapping around; anything but two integers is a run-time error."},
    {"mathmul", "mathmul(...)", "The product of its integer arguments (from 1), wrapping around at 32 bits."},
    {"puts", "puts(...)",
     "Prints its arguments run together and a line feed (strings as their raw text); returns how many it printed."},
};

namespace detail {
// Keeps the first field of a list entry as a string literal; the trailing comma turns the
// expansion into an array initialiser.
#define VELK_BUILTIN_NAME(name, id, routine, evaluates) #name,
inline constexpr std::string_view builtin_names[] = {VELK_BUILTINS(VELK_BUILTIN_NAME)};
#undef VELK_BUILTIN_NAME
constexpr bool docs_follow_the_list() {
    // Sizes are compared first, so the loop below cannot index past the end of a shorter table.
    if (std::size(builtin_docs) != std::size(builtin_names)) return false;
    for (std::size_t i = 0; i < std::size(builtin_names); ++i)
        if (builtin_docs[i].name != builtin_names[i]) return false;
    return true;
}
}  // namespace detail
static_assert(detail::docs_follow_the_list(),
              "builtin_docs must name the built-ins of builtins/builtin_list.h, in order");

// The result points into the static table and stays valid for the whole run; null means no entry
// has that name.
inline const builtin_doc* find_builtin_doc(std::string_view name) {
    for (const builtin_doc& doc : builtin_docs)
        if (doc.name == name) return &doc;
    return nullptr;
}

}  // namespace velk::lsp
