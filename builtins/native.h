// velk built-ins: the narrow interface between the built-in routines and the
// evaluator. A routine is given its arguments (evaluated, or as written for
// "if") and a host through which it evaluates, prints and reports.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "builtins/builtin_list.h"
#include "nodes/closure.h"
#include "runtime/source_position.h"

namespace velk::core {

class builtin_host {
public:
    // Evaluates a node of the code in a running scope.
    virtual value evaluate(const CVelkToken& node, block_instance& scope) = 0;
    // Writes a run-time error line placed at `where` and returns a new
    // error value.
    virtual value report_error(std::string_view line, source_position where) = 0;
    // Writes a warning line; the routine goes on.
    virtual void report_warning(std::string_view line, source_position where) = 0;
    // Writes to the script's output.
    virtual void print(std::string_view text) = 0;

protected:
    ~builtin_host() = default;
};

struct native_call {
    builtin_host& host;
    // The evaluated arguments, for a routine that takes values.
    std::span<const value> values;
    // The arguments as written, and the scope the call runs in, for a
    // routine that takes its arguments unevaluated.
    std::span<const node_ptr> nodes;
    block_instance* scope = nullptr;
    // The place of the call, for its diagnostics.
    source_position where;
};

// A built-in routine. It reads what it is given and returns a new value.
using native_fn = value (*)(native_call& call);

struct builtin_row {
    std::string_view name;
    native_fn entry;
    bool eval_args;  // whether a call evaluates the arguments first
};

// The built-ins in registration order; a built-in value is its index here.
std::span<const builtin_row> builtin_table();

// The index of each built-in in builtin_table(), from builtins/builtin_list.h:
// BUILTIN_IF, BUILTIN_MATHADD, ...; BUILTIN_COUNT is how many there are.
#define VELK_BUILTIN_ID(name, id, routine, evaluates) BUILTIN_##id,
enum builtin_id : std::uint32_t { VELK_BUILTINS(VELK_BUILTIN_ID) BUILTIN_COUNT };
#undef VELK_BUILTIN_ID

}  // namespace velk::core
