// velk language server: a message's body read into JSON with its nesting
// bounded. nlohmann's copies, dumps, comparisons and (but for destruction)
// most of what it does to a value recurse once a level, so a value nested a
// few hundred thousand levels overflows the stack; the parser and the
// destructor do not recurse. A body nesting deeper than the bound is never
// made into a value: only its "id" is looked for, so that the refusal can
// name the request.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string_view>

namespace velk::lsp {

// The deepest nesting of arrays and objects a message may have. The
// protocol's messages nest under ten levels (a client's settings a few
// more); at 512 levels nlohmann's recursive operations take a few hundred
// kilobytes of stack at most, even under the sanitizers.
constexpr std::size_t deepest_message_nesting = 512;

struct message_body {
    enum class kind { message, not_json, too_deep };
    kind what = kind::message;
    nlohmann::json message;  // kind::message: the parsed body
    // kind::too_deep: the top level's "id" when it is a number or a string
    // (null otherwise), and whether the body was read through to show that
    // it has a "method" and no "id" at all (a notification, not answered).
    nlohmann::json id;
    bool notification = false;
};

message_body read_message_body(std::string_view body);

}  // namespace velk::lsp
