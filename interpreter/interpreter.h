// velk interpreter: CVelkInterpreter owns the root scope (with the built-ins
// bound in it), runs source texts and evaluates nodes.
#pragma once

#include <span>
#include <string_view>

#include "interpreter/text_sink.h"
#include "nodes/composite_tokens.h"
#include "nodes/leaf_tokens.h"

namespace velk {

class CVelkInterpreter {
public:
    CVelkInterpreter(text_sink& output, text_sink& diagnostics);
    CVelkInterpreter(const CVelkInterpreter&) = delete;
    CVelkInterpreter& operator=(const CVelkInterpreter&) = delete;

    // Parses and runs a script; the text ends at its first zero byte.
    // Returns the value of the last statement, or nothing.
    node_ptr execute_source(std::string_view text);

    // Evaluates a node owned by someone else; the result is the caller's.
    node_ptr evaluate(CVelkToken& node, token_body& scope);

    // Writes a diagnostic line and returns a new error value.
    node_ptr fail(std::string_view line);

    void set_output(text_sink& sink) { output_ = &sink; }
    void set_diagnostics(text_sink& sink) { diagnostics_ = &sink; }
    text_sink& output() { return *output_; }
    text_sink& diagnostics() { return *diagnostics_; }
    token_body& root_scope() { return *root_scope_; }

private:
    node_ptr evaluate_block(token_body& block);
    node_ptr evaluate_call(const token_fncall& call, token_body& scope);
    node_ptr call_user(token_fndef& definition, const token_fncall& call, token_body& scope);
    node_ptr call_with_values(native_fn entry, const token_fncall& call, token_body& scope);

    text_sink* output_;
    text_sink* diagnostics_;
    owned<token_body> root_scope_;
};

// Runs a built-in routine on the given argument nodes.
inline node_ptr call_native(CVelkInterpreter& interpreter, native_fn entry, std::span<const node_ptr> arguments) {
    return entry(interpreter, arguments);
}

}  // namespace velk
