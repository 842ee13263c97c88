// velk language server: checking and running a document through the
// embedding interface, reading back its placed diagnostic lines.
#include "lsp/script_checks.h"

#include <charconv>

namespace velk::lsp {
namespace {

// The name runs are given, so that their lines start with "doc:L:C: ".
constexpr std::string_view document_name = "doc";

bool is_syntax_line(std::string_view text) {
    // The test is on the start of the line, so take() must remove the "doc:L:C: " place before it
    // asks.
    return text.starts_with("Syntax error:") || text.starts_with("Unknown message type");
}

// Reads diagnostic lines into findings, keeping the first `limit`.
class finding_sink final : public text_sink {
public:
    // A check passes false for skip_syntax and keeps syntax errors; a run passes true, because the
    // check of the same document already reports them.
    finding_sink(std::size_t limit, bool skip_syntax) : limit_(limit), skip_syntax_(skip_syntax) {}
    // Text may arrive in pieces that do not match lines, so it gathers in pending_ and only
    // complete lines are taken. take() gets a view into pending_, so the erase has to come after
    // it.
    void write(std::string_view text) override {
        pending_ += text;
        std::size_t line_end;
        while ((line_end = pending_.find('\n')) != std::string::npos) {
            take(std::string_view(pending_).substr(0, line_end));
            pending_.erase(0, line_end + 1);
        }
    }
    std::vector<finding> findings;
    std::size_t dropped = 0;

private:
    void take(std::string_view line) {
        // A line of a backtrace (two spaces in) goes into the message of
        // the diagnostic it follows, one line of the message each, its
        // places without the run's name: "in f (2:1)".
        if (line.starts_with("  ")) {
            // A backtrace follows the fate of its diagnostic: if that one was skipped or dropped,
            // its backtrace lines go too, and they are not counted in dropped.
            if (!last_taken_ || findings.empty()) return;
            std::string detail(line.substr(2));
            // For "  in f (doc:2:1)", detail is "in f (doc:2:1)" and named is "(doc:", found at 5.
            // Erasing 4 characters from 6 keeps the parenthesis and leaves "in f (2:1)".
            const std::string named = "(" + std::string(document_name) + ":";
            if (const std::size_t at = detail.rfind(named); at != std::string::npos)
                detail.erase(at + 1, named.size() - 1);
            findings.back().message += '\n';
            findings.back().message += detail;
            return;
        }
        // Cleared before the early returns below, so that a skipped or dropped line cannot leave
        // its backtrace to be added to an older finding.
        last_taken_ = false;
        finding found;
        if (line.starts_with(document_name) && line.size() > document_name.size() &&
            line[document_name.size()] == ':') {
            // "doc:3:7: Runtime warning: x" gives number 3, column 7 and a tail starting with ":
            // ", so the line becomes "Runtime warning: x". If any part fails to match, the line
            // keeps its full text and the finding gets no place.
            std::string_view rest = line.substr(document_name.size() + 1);
            std::uint32_t number = 0, column = 0;
            auto [after_line, e1] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
            // The view need not end in a null byte, so the end is compared before the character is
            // read.
            if (e1 == std::errc() && after_line < rest.data() + rest.size() && *after_line == ':') {
                auto [after_column, e2] = std::from_chars(after_line + 1, rest.data() + rest.size(), column);
                const std::string_view tail(after_column,
                                            static_cast<std::size_t>(rest.data() + rest.size() - after_column));
                if (e2 == std::errc() && tail.starts_with(": ")) {
                    found.where = {number, column};
                    line = tail.substr(2);
                }
            }
        }
        // Skipped before the limit is tested, so that syntax lines neither use up room nor add to
        // the dropped count.
        if (skip_syntax_ && is_syntax_line(line)) return;
        if (findings.size() >= limit_) {
            ++dropped;
            return;
        }
        found.message = std::string(line);
        // Everything that is not a run-time warning counts as an error, fatal lines included.
        found.kind = line.starts_with("Runtime warning:") ? finding_kind::warning : finding_kind::error;
        findings.push_back(std::move(found));
        last_taken_ = true;
    }

    std::size_t limit_;
    bool skip_syntax_;
    bool last_taken_ = false;  // the last diagnostic line became a finding
    std::string pending_;
};

// Keeps the first lines of what a run prints, and counts the rest.
class output_sink final : public text_sink {
public:
    output_sink(std::size_t lines, std::size_t bytes) : lines_left_(lines), bytes_left_(bytes) {}
    void write(std::string_view text) override {
        // The whole size is counted before the limits can end the loop, so total goes on growing
        // after kept is full.
        total += text.size();
        for (const char c : text) {
            // Whichever limit is reached first ends the keeping. The byte limit can cut a line, or
            // a multi-byte character, in the middle.
            if (lines_left_ == 0 || bytes_left_ == 0) return;
            kept += c;
            --bytes_left_;
            if (c == '\n') --lines_left_;
        }
    }
    std::string kept;
    std::size_t total = 0;

private:
    std::size_t lines_left_;
    std::size_t bytes_left_;
};

// The text the interpreter is given: a first #! line blanked, so that every
// place stays where it is.
std::string runnable_text(std::string_view text) {
    std::string runnable(text);
    if (runnable.starts_with("#!")) {
        // Without a line feed, find gives npos and min makes the whole text the first line. The
        // line feed itself stays, so line numbers and offsets do not move.
        const std::size_t end = std::min(runnable.find('\n'), runnable.size());
        for (std::size_t i = 0; i < end; ++i) runnable[i] = ' ';
    }
    return runnable;
}

// Calls started on construction and ended on destruction, so ended is also called when the check
// or run throws. It keeps a reference to the hooks, which must outlive it; either hook may be
// unset.
class hooked_run {
public:
    hooked_run(velk::interpreter& vm, const interruption_hooks& hooks) : hooks_(hooks) {
        if (hooks_.started) hooks_.started(vm);
    }
    ~hooked_run() {
        if (hooks_.ended) hooks_.ended();
    }
    hooked_run(const hooked_run&) = delete;
    hooked_run& operator=(const hooked_run&) = delete;

private:
    const interruption_hooks& hooks_;
};

}  // namespace

check_outcome check_document(std::string_view text, const run_limits& limits, const interruption_hooks& hooks) {
    const std::string runnable = runnable_text(text);
    // The sink and the text are declared before the interpreter, so they are destroyed after it
    // and outlive its use of them.
    finding_sink lines(limits.findings, false);
    velk::interpreter vm;
    vm.set_diagnostics(lines);
    vm.set_time_limit(limits.check_seconds);
    vm.set_memory_limit(limits.check_memory);
    check_outcome outcome;
    {
        // The inner block makes ended run while the interpreter still exists, so another thread is
        // told to let go of it before it is destroyed.
        const hooked_run running(vm, hooks);
        vm.check(runnable, document_name);
    }
    outcome.findings = std::move(lines.findings);
    outcome.dropped = lines.dropped;
    // The stop is read from the diagnostics themselves: a kept finding that starts with "Fatal
    // error:" marks the check as stopped.
    for (const finding& f : outcome.findings)
        if (f.message.starts_with("Fatal error:")) outcome.stopped = true;
    return outcome;
}

run_outcome run_document(std::string_view text, const run_limits& limits, const interruption_hooks& hooks) {
    const std::string runnable = runnable_text(text);
    finding_sink lines(limits.findings, true);
    output_sink printed(limits.output_lines, limits.output_bytes);
    velk::interpreter vm;
    vm.set_output(printed);
    vm.set_diagnostics(lines);
    // Locations put the place in front of each line and backtraces add the indented lines;
    // finding_sink::take reads both forms.
    vm.set_locations(true);
    vm.set_backtraces(true);
    vm.set_memory_limit(limits.memory);
    vm.set_time_limit(limits.seconds);
    run_outcome outcome;
    {
        const hooked_run running(vm, hooks);
        const velk::run_result result = vm.run(runnable, document_name);
        outcome.stopped = result.stopped;
        outcome.value_text = result.value_text;
    }
    outcome.findings = std::move(lines.findings);
    outcome.dropped = lines.dropped;
    outcome.output = std::move(printed.kept);
    outcome.output_total = printed.total;
    return outcome;
}

}  // namespace velk::lsp
