// velk command line: completing a name in an interactive session (Tab, with
// line editing). The names are the built-ins and what the session has bound
// in its root scope; the word completed is the run of letters before the
// cursor, since names are letters only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "velk/velk.h"

namespace velk {

struct completion {
    enum class kind {
        none,     // nothing to complete: the key is a blank (a tab) instead
        insert,   // `text` goes in at the cursor
        choices,  // several names fit and none is longer in common: list them
    };
    kind what = kind::none;
    std::string text;
    std::vector<std::string> choices;  // in byte order, each once
};

// Completes the name that ends `before` (the line up to the cursor) from
// `names` (any order, repeats allowed): the rest of the only name that
// starts so, else the longest start that all the names that start so share,
// else the list of those names. No letter before the cursor, or no name
// longer than the word that starts with it, is none.
completion complete_name(std::string_view before, std::vector<std::string> names);

// The names a session offers: the built-ins, and the names bound in the
// root scope of `session` (bound by its inputs, or by a host).
std::vector<std::string> completion_names(const interpreter& session);

// `choices` laid out for a terminal `width` columns wide: as many to a line
// as fit, two spaces apart, each line ending with a line feed.
std::string list_choices(const std::vector<std::string>& choices, std::size_t width);

}  // namespace velk
