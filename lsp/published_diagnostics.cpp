// velk language server: findings to diagnostics.
#include "lsp/published_diagnostics.h"

#include "lsp/language_features.h"

namespace velk::lsp {
namespace {

using json = nlohmann::json;

// DiagnosticSeverity.
constexpr int severity_error = 1;
constexpr int severity_warning = 2;
constexpr int severity_information = 3;
constexpr int severity_hint = 4;

// Only ASCII letters count, so a digit, an underscore or a byte of a multi-byte character ends the
// name that end_of_fault covers.
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Where a diagnostic placed at `offset` ends: over the name there, or over
// one character.
std::size_t end_of_fault(const std::string& text, std::size_t offset) {
    // A place at or past the end of the text gets an empty range, since there is no character to
    // cover.
    if (offset >= text.size()) return offset;
    std::size_t end = offset;
    while (end < text.size() && is_letter(text[end])) ++end;
    if (end > offset) return end;
    // With no letter at the offset, the range takes one whole character: its first byte, then the
    // UTF-8 continuation bytes (10xxxxxx) after it. For a character stored as C3 A9, end becomes
    // offset + 2, so the range never stops inside it.
    ++end;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    return end;
}

}  // namespace

json diagnostics_of(const document_job& job, const job_results& results, position_encoding encoding) {
    const std::string& text = *job.text;
    const line_index lines(text);
    json diagnostics = json::array();
    auto at_start = [&](int severity, const char* source, std::string message) {
        diagnostics.push_back({{"range", protocol_range(lines, 0, 0, encoding)},
                               {"severity", severity},
                               {"source", source},
                               {"message", std::move(message)}});
    };
    auto add = [&](const std::vector<finding>& findings, std::size_t dropped, const char* source) {
        for (const finding& found : findings) {
            const std::size_t begin = found.where.line == 0 ? 0 : lines.offset_of(found.where);
            const std::size_t end = found.where.line == 0 ? 0 : end_of_fault(text, begin);
            diagnostics.push_back(
                {{"range", protocol_range(lines, begin, end, encoding)},
                 {"severity", found.kind == finding_kind::warning ? severity_warning : severity_error},
                 {"source", source},
                 {"message", found.message}});
        }
        if (dropped > 0) at_start(severity_information, source, std::to_string(dropped) + " more lines not shown");
    };
    add(results.check.findings, results.check.dropped, "velk");
    // The shift turns bytes into MiB and the cast drops any fraction of a second: the default
    // limits read "256 MiB, 10 s".
    if (results.check.stopped)
        at_start(severity_information, "velk",
                 "the check stopped at the editor's limits (" + std::to_string(job.limits.check_memory >> 20) +
                     " MiB, " + std::to_string(static_cast<int>(job.limits.check_seconds)) + " s)");
    if (results.run) {
        add(results.run->findings, results.run->dropped, "velk run");
        // The value is shown at the end of the script's last line.
        std::size_t last = text.size();
        while (last > 0 && is_blank(text[last - 1])) --last;
        // The range is empty, just after the last character that is not blank; in a script of
        // blanks alone it falls at offset 0.
        diagnostics.push_back({{"range", protocol_range(lines, last, last, encoding)},
                               {"severity", severity_hint},
                               {"source", "velk run"},
                               {"message", run_summary(*results.run, job.limits)}});
    }
    return diagnostics;
}

std::string run_summary(const run_outcome& run, const run_limits& limits) {
    std::string summary;
    switch (run.stopped) {
    case velk::stop_reason::none:
        summary = run.value_text.empty() ? "value: nothing" : "value: " + run.value_text;
        break;
    case velk::stop_reason::time_limit:
        // std::to_string gives six decimals, so the first four characters are enough: 1.0 becomes
        // "1.000000" and then "1.00", and 60 becomes "60.0".
        summary = "stopped after " + std::to_string(limits.seconds).substr(0, 4) + " s (the editor's limit)";
        break;
    case velk::stop_reason::out_of_memory:
        summary = "stopped at " + std::to_string(limits.memory >> 20) + " MiB (the editor's limit)";
        break;
    case velk::stop_reason::stack_overflow: summary = "stopped: stack overflow"; break;
    case velk::stop_reason::interrupted: summary = "stopped"; break;
    }
    if (run.output_total > 0) {
        // output holds only what the sink kept, while output_total counts every byte printed. If
        // 5000 bytes came and 4096 were kept, the summary ends in "(904 more bytes)". Trailing
        // line feeds go last, so that the hint does not end in empty lines.
        summary += "\noutput:\n" + run.output;
        if (run.output.size() < run.output_total)
            summary += "(" + std::to_string(run.output_total - run.output.size()) + " more bytes)";
        while (!summary.empty() && summary.back() == '\n') summary.pop_back();
    }
    return summary;
}

}  // namespace velk::lsp
