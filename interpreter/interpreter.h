// velk interpreter: CVelkInterpreter owns the root scope (with the built-ins
// bound in it), runs source texts and evaluates nodes.
#pragma once

#include <span>
#include <string_view>

#include "builtins/math.h"
#include "builtins/native.h"
#include "interpreter/host_functions.h"
#include "nodes/leaf_tokens.h"
#include "nodes/lookup.h"
#include "runtime/diagnostics.h"
#include "runtime/frame_stack.h"
#include "runtime/hot_path.h"
#include "runtime/stack_guard.h"
#include "velk/sinks.h"

namespace velk::core {

class CVelkInterpreter final : public builtin_host {
public:
    CVelkInterpreter(text_sink& output, text_sink& diagnostics);
    CVelkInterpreter(const CVelkInterpreter&) = delete;
    CVelkInterpreter& operator=(const CVelkInterpreter&) = delete;

    // Parses and runs a script; the text ends at its first zero byte; its
    // first line is numbered `first_line`. Returns the value of the last
    // statement, or nothing. The names the script binds in its top block
    // are bound in the root scope when it ends, for the scripts that follow.
    value execute_source(std::string_view text, std::uint32_t first_line = 1);
    // Parses a script without running it; a block left open at the end is
    // reported too.
    void check_source(std::string_view text, std::uint32_t first_line = 1);

    // Calls `callee` (a function value or a built-in) with arguments already
    // evaluated, which it takes, as a call written in a script would; the
    // host's call (interpreter/host_call.cpp). A built-in that takes its
    // arguments as written ("if") is not given here.
    value call_value(const value& callee, std::span<value> arguments);

    // Evaluates a node of the code in a running scope; the result is new.
    value evaluate(const CVelkToken& start, block_instance& start_scope) override;
    value report_error(std::string_view line, source_position where) override;
    void report_warning(std::string_view line, source_position where) override { diagnostics_.report(line, where); }
    void print(std::string_view text) override { output_->write(text); }

    void set_output(text_sink& sink) { output_ = &sink; }
    text_sink& output() { return *output_; }
    diagnostic_stream& diagnostics() { return diagnostics_; }
    root_scope& root() { return root_; }
    host_function_registry& host_functions() { return host_functions_; }

private:
    // The evaluator's parts, defined in interpreter/evaluate.cpp (the hot
    // ones forced inline there), so that the hot path reads top to bottom in
    // one file.
    //
    // Evaluates `start` in `start_scope`, or, with `statements_of`, the
    // statements of that block in `start_scope`, on the frame stack.
    value run_machine(const CVelkToken* start, block_instance* start_scope, const token_body* statements_of);
    // The loop of run_machine, above its base record.
    value run_loop(const CVelkToken* node, block_instance* scope, const token_body* body);
    // Takes every record above this evaluation's base, and the base, off the
    // stack, undoing each (after an exception).
    void unwind_to_base() noexcept;
    void pop_frame();
    void pop_builtin();
    // A literal or a reference, evaluated into `into` without a record.
    void leaf_value(const CVelkToken& node, block_instance& scope, value& into);
    bool leaf_integer(const CVelkToken& node, block_instance& scope, std::int32_t& number);
    bool integer_of_leaves(const token_fncall& call, block_instance& scope, const value* callee, std::int32_t& number);
    bool arithmetic_of_leaves(const token_fncall& call, block_instance& scope, const value* callee, value& into);
    value arithmetic(std::uint32_t id, value (&pair)[2], source_position where);
    // The statements of a block instance (the script's top block); each
    // value but the last is deleted before the next statement runs.
    value run_statements(block_instance& block);
    value evaluate_reference(const token_varname& reference, block_instance& scope);
    [[gnu::noinline]] value evaluate_assignment(const token_assign& assignment, block_instance& scope);
    // Binds an assignment's target; false when the run is stopped, or (after
    // the diagnostic) when it has no right-hand side.
    [[gnu::noinline]] bool bind_assignment(const token_assign& assignment, block_instance& scope);

    // Moves the bindings of the script's top block into the root scope.
    void keep_top_level_names(block_instance& top_block) noexcept;

    // Declared first so that it is deleted last: whatever else the
    // interpreter holds may hang from it.
    root_scope root_;
    // The host's functions: built-in values past builtin_table().
    host_function_registry host_functions_;
    // The evaluator's records: empty between runs.
    frame_stack stack_;
    text_sink* output_;
    diagnostic_stream diagnostics_;
};

}  // namespace velk::core
