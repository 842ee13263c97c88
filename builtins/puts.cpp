// velk built-ins: "puts", which prints its arguments run together on one line.
#include <string>

#include "builtins/builtins.h"
#include "nodes/leaf_tokens.h"
#include "nodes/value_text.h"
#include "runtime/node_pool.h"
#include "runtime/stack_guard.h"

namespace velk::core {

namespace {

// The line being built, counted against the memory limit as it grows: one
// call can print many copies of a large value.
class counted_line {
public:
    ~counted_line() { node_pool::credit(charged_); }
    std::string text;
    // Counts what the text has grown by; false once the run is stopped.
    bool count() {
        if (text.capacity() > charged_) {
            node_pool::charge(text.capacity() - charged_);
            charged_ = text.capacity();
        }
        return !stack_guard::tripped();
    }

private:
    std::size_t charged_ = 0;
};

}  // namespace

value builtin_puts(native_call& call) {
    counted_line counted;
    std::string& line = counted.text;
    for (const value& argument : call.values) {
        if (argument.is_node() && argument.as_node()->kind_code == KIND_STRING)
            line += static_cast<const token_string*>(argument.as_node())->text;
        else
            append_text_form(argument, line);
        if (!counted.count()) return value();
    }
    line += '\n';
    call.host.print(line);
    return value::integer(static_cast<std::int32_t>(call.values.size()));
}

}  // namespace velk::core
