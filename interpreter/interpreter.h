// velk interpreter: CVelkInterpreter owns the root scope (with the built-ins
// bound in it), runs source texts and evaluates nodes.
#pragma once

#include <span>
#include <string>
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

struct frame_record;
struct instruction;

class CVelkInterpreter final : public builtin_host, public stack_guard::trip_observer {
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
    void report_warning(std::string_view line, source_position where) override;
    void print(std::string_view text) override { output_->write(text); }

    void set_output(text_sink& sink) { output_ = &sink; }
    text_sink& output() { return *output_; }
    diagnostic_stream& diagnostics() { return diagnostics_; }
    root_scope& root() { return root_; }

    // Backtraces (interpreter/backtrace.cpp): when on, each run-time
    // diagnostic is followed by the calls running, and a run that stops
    // keeps those running when it stopped for its fatal line.
    void set_backtraces(bool on) { backtraces_ = on; }
    bool backtraces() const { return backtraces_; }
    // The name places in backtraces start with (the run's, as --locate's).
    void set_run_name(std::string_view name) { run_name_ = name; }
    // Forgets the calls kept at the last stop; a run starts with this.
    void forget_stop() { stopped_calls_.clear(); }
    // The backtrace of the calls running when the run stopped, if on.
    const std::string& stopped_calls() const { return stopped_calls_; }
    // Keeps the calls running now, once a run, for its fatal line.
    void guard_tripped() noexcept override;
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
    // pop_frame for a call whose body began: the innermost running call
    // becomes its caller again.
    void pop_running_frame() noexcept;
    void pop_builtin();
    frame_record& begin_body(frame_record& record, frame_record* tail_caller);
    // Runs the compiled body of the innermost running call from `pc` (null:
    // from its `resume`, with `result` given to it) until the loop must go
    // on: the general way for a node, a walked body, or a value to give to a
    // record that is not compiled.
    enum class compiled_stop : std::uint8_t { give, general_way, walk_body };
    struct compiled_exit {
        const token_fncall* call = nullptr;
        const value* callee = nullptr;
        block_instance* scope = nullptr;
    };
    compiled_stop run_compiled(const instruction* pc, value& result, compiled_exit& stop);
    // The diagnostics about a name, with what it holds in the backtrace.
    [[gnu::cold]] value report_unknown_variable(const token_varname& reference, const value* bound);
    [[gnu::cold]] value report_unknown_function(const token_fncall& call, const value* callee);
    value report_unbound(std::string_view line, std::string_view name, const value* bound, source_position where);
    [[gnu::cold]] value report_not_a_function(const token_fncall& call, const value& callee);
    // `call` is null for the host's call, which has no name.
    [[gnu::cold]] value report_argument_count(const token_fncall* call, std::size_t parameters, std::size_t given);
    // Writes the backtrace of the calls running now, `first` before them.
    void write_backtrace(std::string_view first);
    // A literal or a reference, evaluated into `into` without a record.
    void leaf_value(const CVelkToken& node, block_instance& scope, value& into);
    bool leaf_integer(const CVelkToken& node, block_instance& scope, std::int32_t& number);
    bool integer_of_leaves(const token_fncall& call, block_instance& scope, const value* callee, std::int32_t& number);
    bool arithmetic_of_leaves(const token_fncall& call, block_instance& scope, const value* callee, value& into);
    value arithmetic(std::uint32_t id, value (&pair)[2], source_position where);
    // The parts of compiled instructions that make and delete values
    // (interpreter/evaluate.cpp).
    bool leaf_is_true(const CVelkToken& leaf, block_instance& scope);
    bool condition_of_leaves(const token_fncall& call, block_instance& scope, const value* callee, bool& taken);
    value arithmetic_taking(std::uint32_t id, value& first, value& second, source_position where);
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
    // The newest call whose body runs, linked to the calls it runs in.
    frame_record* running_call_ = nullptr;
    bool backtraces_ = false;
    std::string run_name_;
    std::string stopped_calls_;
};

}  // namespace velk::core
