// velk interpreter: construction (root scope and built-ins) and running a
// source text.
#include "interpreter/interpreter.h"

#include "builtins/builtins.h"
#include "parser/parser.h"
#include "parser/resolver.h"
#include "runtime/stack_guard.h"

namespace velk::core {

CVelkInterpreter::CVelkInterpreter(text_sink& output, text_sink& diagnostics)
    : output_(&output), diagnostics_(diagnostics) {
    register_builtins(root_);
}

namespace {
std::string_view up_to_zero_byte(std::string_view text) {
    return text.substr(0, std::min(text.size(), text.find('\0')));
}
}  // namespace

void CVelkInterpreter::check_source(std::string_view text, std::uint32_t first_line) {
    source_reader reader(up_to_zero_byte(text), diagnostics_, first_line, true);
    reader.read_block();
}

value CVelkInterpreter::execute_source(std::string_view text, std::uint32_t first_line) {
    owned<token_body> top = parse_script(up_to_zero_byte(text), diagnostics_, first_line);
    if (stack_guard::tripped()) return value();
    resolve_script(*top, root_.symbols);
    if (stack_guard::tripped()) return value();
    root_.grow();
    // The script runs as a function without parameters that hangs from the
    // root: the bindings of its blocks live in that function value, deleted
    // (with the parsed tree) when the script ends.
    const token_body& block = *top;
    const value script = make_closure(std::move(top), block, nullptr, root_);
    // Load-bearing (evaluation is exception-safe): also when the run is left
    // by an exception (a host's sink, memory), what it bound stays bound.
    struct keeper {
        CVelkInterpreter& interpreter;
        block_instance& top_block;
        ~keeper() { interpreter.keep_top_level_names(top_block); }
    } keep{*this, script.as_function()->top};
    return run_statements(keep.top_block);
}

void CVelkInterpreter::keep_top_level_names(block_instance& top_block) noexcept {
    const node_pool::vector<symbol>& names = top_block.code->assigns;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (top_block.slots[i]) root_.slots[names[i]] = std::move(top_block.slots[i]);
}

value CVelkInterpreter::report_error(std::string_view line, source_position where) {
    report_warning(line, where);
    return value::error();
}

void CVelkInterpreter::report_warning(std::string_view line, source_position where) {
    // Load-bearing (a stopped run prints nothing more but its fatal line):
    // what still runs while the run unwinds (an argument that is a
    // reference, evaluated without a record) reports nothing.
    if (stack_guard::tripped()) [[unlikely]]
        return;
    diagnostics_.report(line, where);
    if (backtraces_) [[unlikely]]
        write_backtrace({});
}

}  // namespace velk::core
