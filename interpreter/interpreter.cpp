// velk interpreter: construction (root scope and built-ins) and running a
// source text.
#include "interpreter/interpreter.h"

#include "builtins/builtins.h"
#include "parser/parser.h"
#include "parser/resolver.h"
#include "runtime/stack_guard.h"

namespace velk::core {

CVelkInterpreter::CVelkInterpreter(text_sink& output, text_sink& diagnostics)
    : output_(&output), diagnostics_(&diagnostics) {
    register_builtins(root_);
}

value CVelkInterpreter::execute_source(std::string_view text) {
    text = text.substr(0, std::min(text.size(), text.find('\0')));
    owned<token_body> top = parse_script(text, *diagnostics_);
    if (stack_guard::tripped()) return value();
    resolve_script(*top, root_.symbols);
    if (stack_guard::tripped()) return value();
    root_.grow();
    // The script runs as a function without parameters that hangs from the
    // root: the bindings of its blocks live in that function value, deleted
    // (with the parsed tree) when the script ends.
    const token_body& block = *top;
    const value script = make_closure(std::move(top), block, nullptr, root_);
    return run_block(script.as_function()->top);
}

value CVelkInterpreter::fail(std::string_view line) {
    diagnostics_->write(line);
    return value::error();
}

}  // namespace velk::core
