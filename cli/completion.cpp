// velk command line: completing names.
#include "cli/completion.h"

#include <algorithm>

#include "builtins/builtin_list.h"

namespace velk {
namespace {

// Turns the text before the cursor and a list of names into a completion, and lays out the
// candidates when several remain. Matching is by byte, so case counts.
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

completion complete_name(std::string_view before, std::vector<std::string> names) {
    std::size_t start = before.size();
    while (start > 0 && is_letter(before[start - 1])) --start;
    const std::string_view word = before.substr(start);
    completion result;
    if (word.empty()) return result;
    std::erase_if(names, [word](const std::string& name) { return !name.starts_with(word); });
    // Sorting must come first: unique drops only adjacent repeats, and the shared start is read
    // from the two ends.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    if (names.empty() || (names.size() == 1 && names.front() == word)) return result;
    // Sorted, the first and the last differ first where any two do.
    const std::string& first = names.front();
    const std::string& last = names.back();
    // With the built-ins alone, "ma" grows from 2 to 4 and inserts "th"; at "math" nothing more is
    // shared, so the three names are listed.
    std::size_t shared = word.size();
    while (shared < first.size() && shared < last.size() && first[shared] == last[shared]) ++shared;
    if (shared > word.size()) {
        result.what = completion::kind::insert;
        result.text = first.substr(word.size(), shared - word.size());
        return result;
    }
    result.what = completion::kind::choices;
    result.choices = std::move(names);
    return result;
}

// A name may appear twice here if the session also reports a built-in; complete_name removes
// repeats.
std::vector<std::string> completion_names(const interpreter& session) {
    std::vector<std::string> names = session.bound_names();
#define VELK_BUILTIN_NAME(name, id, routine, evaluates) names.emplace_back(#name);
    VELK_BUILTINS(VELK_BUILTIN_NAME)
#undef VELK_BUILTIN_NAME
    return names;
}

std::string list_choices(const std::vector<std::string>& choices, std::size_t width) {
    std::string listed;
    std::size_t column = 0;
    for (const std::string& choice : choices) {
        // At width 20, two 7-letter names take 16 columns and a third would need 25, so it wraps.
        // A name wider than the terminal still gets its own line, since column 0 never breaks.
        if (column > 0 && column + 2 + choice.size() > width) {
            listed += '\n';
            column = 0;
        }
        if (column > 0) {
            listed += "  ";
            column += 2;
        }
        listed += choice;
        column += choice.size();
    }
    if (!listed.empty()) listed += '\n';
    return listed;
}

}  // namespace velk
