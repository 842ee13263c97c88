// velk interpreter: construction (root scope and built-ins) and running a
// source text.
#include "interpreter/interpreter.h"

#include <cstring>

#include "builtins/builtins.h"
#include "nodes/stack_guard.h"
#include "parser/parser.h"

namespace velk {

CVelkInterpreter::CVelkInterpreter(text_sink& output, text_sink& diagnostics)
    : output_(&output), diagnostics_(&diagnostics), root_scope_(make_node<token_body>(nullptr)) {
    register_builtins(*root_scope_);
}

node_ptr CVelkInterpreter::execute_source(std::string_view text) {
    text = text.substr(0, std::min(text.size(), text.find('\0')));
    owned<token_body> top = parse_script(text, root_scope_.get(), *diagnostics_);
    if (stack_guard::tripped()) return nullptr;
    return evaluate(*top, *root_scope_);
}

node_ptr CVelkInterpreter::fail(std::string_view line) {
    diagnostics_->write(line);
    return make_error_value();
}

}  // namespace velk
