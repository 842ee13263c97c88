// velk interpreter: the functions a host gives scripts (interpreter::define).
// A host function is bound as a built-in is: a built-in value, whose id,
// past the end of builtin_table(), indexes the registry of the interpreter
// that defined it. Scripts call it, pass it and replace it like a built-in.
#pragma once

#include <cstdint>
#include <deque>
#include <span>

#include "builtins/native.h"
#include "velk/velk.h"

namespace velk::core {

class host_function_registry {
public:
    host_function_registry();

    // The id of the interpreter that owns this registry, as the values it
    // hands the host record it (velk::value): unique for the life of the
    // process, so the id of an interpreter destroyed is never another's.
    std::uint64_t interpreter_id() const noexcept { return interpreter_id_; }

    // Keeps `function` and returns the built-in id that stands for it.
    std::uint32_t add(velk::host_function function);
    bool empty() const noexcept { return functions_.empty(); }

    // Calls the function of `id` with a call's evaluated arguments and
    // returns its result as a core value (a function value is copied to hang
    // from `scope`, as a variable reference would copy it). A failure it
    // returns (velk::value::error) or throws, or a function of another
    // interpreter it returns, becomes one run-time error line written
    // through `host`, and the error value; nothing it throws leaves this
    // call.
    value call(std::uint32_t id, std::span<const value> arguments, builtin_host& host, scope_link& scope,
               source_position where) const;

private:
    // A deque: a host function that defines another during its call is not
    // moved while it runs.
    std::deque<velk::host_function> functions_;
    std::uint64_t interpreter_id_;
};

}  // namespace velk::core
