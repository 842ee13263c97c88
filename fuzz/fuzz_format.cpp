// libFuzzer harness for the formatter: formats arbitrary bytes as
// `velk --format` does (format::format_script) and checks, besides crashes,
// sanitizer reports and leaks, the properties the formatter promises:
//   - a script is formatted exactly when `velk --check` finds nothing in it,
//     and when it is not, its diagnostics are the ones --check writes;
//   - formatting is idempotent: the formatted script formats to itself;
//   - the formatted script checks clean and keeps the bytes velk does not
//     read (a "#!" first line, whatever follows a zero byte) as they were;
//   - the formatted script does what the original does: run under small
//     limits, the same output, diagnostics and value, when both runs end
//     (a run stopped by a limit may stop at another point: the text, which
//     is charged, and its reading differ).
// That the formatted script reads back as the same tree is the formatter's
// own check (format/meaning.h); a failure of it refuses the script, which the
// first property catches. Built with -DVELK_FUZZ=ON (clang).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cli/script_loader.h"
#include "format/formatter.h"
#include "velk/velk.h"

namespace {

[[noreturn]] void finding(std::string_view what) {
    std::fprintf(stderr, "velk_fuzz_format: %.*s\n", static_cast<int>(what.size()), what.data());
    std::abort();
}

class collecting_sink final : public velk::text_sink {
public:
    void write(std::string_view text) override { text_ += text; }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

constexpr std::string_view script_name = "script.vlk";

// What `velk --check` writes for `source`, its "#!" line blanked as the
// command line's loading does.
std::string check_diagnostics(std::string_view source) {
    std::string text(source);
    velk::cli::blank_interpreter_line(text);
    collecting_sink output;
    collecting_sink diagnostics;
    velk::interpreter vm;
    vm.set_output(output);
    vm.set_diagnostics(diagnostics);
    (void)vm.check(text, script_name);
    return diagnostics.text();
}

// What a run of `source` (its "#!" line blanked) does, as velk would run
// it, under small limits (and the fuzzing build's bound on steps).
struct behaviour {
    std::string output;
    std::string diagnostics;
    std::string value;
    velk::stop_reason stopped = velk::stop_reason::none;
};
behaviour run_of(std::string_view source) {
    std::string text(source);
    velk::cli::blank_interpreter_line(text);
    collecting_sink output;
    collecting_sink diagnostics;
    velk::interpreter vm;
    vm.set_output(output);
    vm.set_diagnostics(diagnostics);
    vm.set_stack_reserve(velk::interpreter::minimum_stack_reserve);
    vm.set_memory_limit(std::size_t{16} << 20);
    const velk::run_result result = vm.run(text, script_name);
    return {output.text(), diagnostics.text(), result.value_text, result.stopped};
}

// The bytes of `source` that velk never reads: its "#!" first line and what
// follows its first zero byte.
std::string unread_bytes(std::string_view source) {
    std::string kept;
    if (source.starts_with("#!")) kept = source.substr(0, source.find('\n'));
    const std::size_t zero = source.find('\0', kept.size());
    if (zero != std::string_view::npos) kept += source.substr(zero);
    return kept;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view source(reinterpret_cast<const char*>(data), size);
    const velk::format::format_result first = velk::format::format_script(source, script_name);
    const std::string checked = check_diagnostics(source);
    if (!first.formatted) {
        if (checked.empty()) finding("a script --check accepts was not formatted");
        if (first.diagnostic_text != checked) finding("the formatter's diagnostics are not --check's");
        if (!first.text.empty()) finding("a script not formatted came with a text");
        return 0;
    }
    if (!checked.empty()) finding("a script with diagnostics was formatted");
    if (!first.diagnostics.empty()) finding("a formatted script came with diagnostics");
    if (unread_bytes(first.text) != unread_bytes(source)) finding("formatting changed the bytes velk does not read");
    const velk::format::format_result second = velk::format::format_script(first.text, script_name);
    if (!second.formatted) finding("the formatted script does not format");
    if (second.text != first.text) finding("formatting is not idempotent");
    const behaviour before = run_of(source);
    const behaviour after = run_of(first.text);
    if (before.stopped == velk::stop_reason::none && after.stopped == velk::stop_reason::none &&
        (before.output != after.output || before.diagnostics != after.diagnostics || before.value != after.value))
        finding("the formatted script does not do what the original does");
    return 0;
}
