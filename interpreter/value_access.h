// velk interpreter: the interpreter's side of velk::value, the value of the
// embedding interface. A velk::value holds the same word as the core's
// one-word value (nodes/value.h), plus the message of an error made by the
// host; these are the conversions between the two.
#pragma once

#include <cstdint>
#include <string>

#include "builtins/native.h"
#include "nodes/closure.h"
#include "velk/velk.h"

namespace velk {

struct value_access {
    // A public value holding another reference to what `item` holds (a
    // function value is shared, not copied), handed out by the interpreter
    // `interpreter` (its host_function_registry::interpreter_id()).
    static velk::value from_core(const core::value& item, std::uint64_t interpreter) noexcept {
        velk::value shared;
        shared.word_ = share(item).release_word();
        if (belongs_to_its_interpreter(item)) shared.interpreter_ = interpreter;
        return shared;
    }
    // Whether `item` means something only in the interpreter it came from:
    // a function value (its code holds that interpreter's symbols) or a host
    // function (its id indexes that interpreter's registry). Strings,
    // integers, the built-ins and the error value mean the same in every
    // interpreter, and code as a value is never run, only printed from its
    // own text.
    static bool belongs_to_its_interpreter(const core::value& item) noexcept {
        return item.is_function() || (item.is_builtin() && item.builtin_id() >= core::builtin_table().size());
    }
    // Whether `item` may go into a script of the interpreter `interpreter`:
    // it belongs to none, or to that one. Load-bearing: a function value of
    // another interpreter would index this one's tables with that one's
    // symbols, and a host function's id would name another function here.
    static bool may_enter(const velk::value& item, std::uint64_t interpreter) noexcept {
        return item.interpreter_ == 0 || item.interpreter_ == interpreter;
    }
    // Another reference to what `item` holds; unlike core::value::share,
    // also for nothing.
    static core::value share(const core::value& item) noexcept { return item ? item.share() : core::value(); }
    // A core value for `item`, to bind or hand to a script: what a variable
    // reference to it would yield. Load-bearing: a function value is copied
    // with its tables and the copy hangs from `scope`, so that a function
    // bound in a script has no owner but its binding (and its running calls). The
    // message of an error is dropped.
    static core::value to_core(const velk::value& item, core::scope_link& scope);
    // The message of a value made by velk::value::error, or null.
    static const std::string* error_message(const velk::value& item) noexcept { return item.message_.get(); }
    static core::value_word word(const velk::value& item) noexcept { return item.word_; }
};

// The core value a public value holds, lent for as long as this object
// lives: no reference is taken or dropped.
class borrowed_value {
public:
    explicit borrowed_value(const velk::value& item) noexcept
        : item_(core::value::adopt_word(value_access::word(item))) {}
    ~borrowed_value() { (void)item_.release_word(); }
    borrowed_value(const borrowed_value&) = delete;
    borrowed_value& operator=(const borrowed_value&) = delete;

    const core::value& operator*() const noexcept { return item_; }
    const core::value* operator->() const noexcept { return &item_; }

private:
    core::value item_;
};

}  // namespace velk
