// velk interpreter: backtraces. After a run-time diagnostic (and, kept when
// the run stops, after its fatal line) the calls whose bodies run, innermost
// first: the name each was written with and its place. A call whose
// arguments are still being evaluated has not begun, and is not shown. The
// named errors say first what the name holds.
#include <string>
#include <vector>

#include "interpreter/activation_records.h"
#include "interpreter/interpreter.h"
#include "nodes/composite_tokens.h"
#include "nodes/value_text.h"
#include "runtime/messages.h"

namespace velk::core {

namespace {

// 1234567 as "1,234,567".
std::string grouped(std::uint32_t count) {
    const std::string digits = std::to_string(count);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

void append_call(const frame_record& record, std::string_view run_name, std::string& out) {
    if (!record.call) {
        out += messages::backtrace_host_call;
        return;
    }
    std::string place;
    if (!run_name.empty()) {
        place = run_name;
        place += ':';
    }
    place += std::to_string(record.call->where.line);
    place += ':';
    place += std::to_string(record.call->where.column);
    out += messages::backtrace_call(record.call->callee_name, place);
}

// Counts the calls up to `innermost` and notes where each one's run of
// calls from one place starts, for the calls not counted yet. Load-bearing
// (linear cost however often a deep recursion reports): each record is
// counted once in its life, so the backtraces of a run take time in
// proportion to the calls it makes and the lines they write, never
// walking the same calls twice. The walk takes no memory: it reverses the
// caller links on the way out to the first counted call, and puts them back
// on the way in, counting.
void count_calls(frame_record* innermost) noexcept {
    frame_record* inner = nullptr;
    frame_record* at = innermost;
    while (at && at->depth() == 0) {
        frame_record* outer = at->caller;
        at->caller = inner;
        inner = at;
        at = outer;
    }
    frame_record* outer = at;
    while (inner) {
        frame_record* next = inner->caller;
        inner->caller = outer;
        inner->tag.progress = outer ? outer->depth() + 1 : 1;
        inner->run_start = outer && outer->call == inner->call ? outer->run_start : inner;
        outer = inner;
        inner = next;
    }
}

// Load-bearing (a backtrace costs time in proportion to its lines, once the
// calls are counted): a run of calls from one place is crossed at once
// through run_start, and what is past the last line is counted by the depth.
std::string calls_running(frame_record* innermost, std::string_view run_name) {
    count_calls(innermost);
    std::string out;
    std::size_t lines = 0;
    for (const frame_record* at = innermost; at;) {
        // One call left is written rather than counted.
        if (lines >= messages::backtrace_call_lines && at->depth() > 1) {
            out += messages::backtrace_more_calls(grouped(at->depth()));
            break;
        }
        const frame_record* start = at->run_start;
        const std::uint32_t run = at->depth() - start->depth() + 1;
        if (run > 3) {
            append_call(*at, run_name, out);
            append_call(*at->caller, run_name, out);
            out += at->call ? messages::backtrace_more_calls_of(grouped(run - 2), at->call->callee_name)
                            : messages::backtrace_more_calls(grouped(run - 2));
            lines += 3;
            at = start->caller;
            continue;
        }
        append_call(*at, run_name, out);
        ++lines;
        at = at->caller;
    }
    return out;
}

}  // namespace

void CVelkInterpreter::write_backtrace(std::string_view first) {
    std::string lines(first);
    lines += calls_running(running_call_, run_name_);
    if (!lines.empty()) diagnostics_.supplement(lines);
}

void CVelkInterpreter::guard_tripped() noexcept {
    if (!backtraces_ || !stopped_calls_.empty()) return;
    try {
        stopped_calls_ = calls_running(running_call_, run_name_);
    } catch (...) {
        // Without memory for it, the fatal line goes without its backtrace.
        stopped_calls_.clear();
    }
}

value CVelkInterpreter::report_unbound(std::string_view line, std::string_view name, const value* bound,
                                       source_position where) {
    // As report_warning: nothing once the run is stopped.
    if (stack_guard::tripped()) [[unlikely]]
        return value::error();
    diagnostics_.report(line, where);
    if (!backtraces_) return value::error();
    // The root's slot of a name is there whether the name is bound or not;
    // an empty slot elsewhere is a parameter given nothing.
    const node_pool::vector<value>& root_slots = root_.slots;
    const bool in_root = bound && bound >= root_slots.data() && bound < root_slots.data() + root_slots.size();
    write_backtrace(bound && !in_root ? messages::name_holds_nothing(name) : messages::name_not_bound(name));
    return value::error();
}

value CVelkInterpreter::report_unknown_variable(const token_varname& reference, const value* bound) {
    return report_unbound(messages::unknown_variable, reference.var_name, bound, reference.where);
}

value CVelkInterpreter::report_unknown_function(const token_fncall& call, const value* callee) {
    return report_unbound(messages::unknown_function, call.callee_name, callee, call.where);
}

value CVelkInterpreter::report_not_a_function(const token_fncall& call, const value& callee) {
    diagnostics_.report(messages::not_a_function, call.where);
    if (backtraces_)
        write_backtrace(messages::name_holds_no_function(call.callee_name,
                                                         text_form_cut(callee, messages::backtrace_text_form_bytes)));
    return value::error();
}

value CVelkInterpreter::report_argument_count(const token_fncall* call, std::size_t parameters, std::size_t given) {
    const source_position where = call ? call->where : source_position{};
    diagnostics_.report(messages::wrong_argument_count, where);
    if (backtraces_)
        write_backtrace(call ? messages::argument_count_differs(call->callee_name, parameters, given) : std::string());
    return value::error();
}

}  // namespace velk::core
