// velk web playground: the WebAssembly module's entry points. A run gets a fresh
// interpreter, so that each run is what `velk FILE` does with the same text;
// what it writes goes to the page through `velk_web_write`, and its
// diagnostics carry their places, which the worker takes off for the editor.
// Formatting is `velk --format` on the same text, its syntax errors written
// as a run writes them.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "format/formatter.h"
#include "velk/velk.h"

namespace {

// Streams as the worker numbers them.
enum stream : int { output_stream = 1, diagnostic_stream = 2 };

// The name diagnostics give the script, which the worker matches.
constexpr std::string_view script_name = "script";

// clang-format off
EM_JS(void, velk_web_write, (int stream, const char* data, std::size_t size), {
    Module["velkWrite"](stream, HEAPU8.subarray(data, data + size));
});
// clang-format on

class page_sink final : public velk::text_sink {
public:
    explicit page_sink(int stream) : stream_(stream) {}
    void write(std::string_view text) override {
        if (!text.empty()) velk_web_write(stream_, text.data(), text.size());
    }

private:
    int stream_;
};

// The diagnostics of a run. The worker keeps their first 10,000 lines
// (DIAGNOSTIC_CAP in velk_worker.js) and a fatal line, and drops the rest
// with their backtraces; the backtraces past that many lines (but a fatal
// line's) are not sent at all, so that a flood of errors from a deep
// recursion costs the page no more with them than without.
class diagnostic_sink final : public velk::text_sink {
public:
    static constexpr std::size_t kept_lines = 10000;
    void write(std::string_view text) override {
        if (text.starts_with("  ")) {
            if (lines_ > kept_lines && !after_fatal_) return;
        } else {
            ++lines_;
            after_fatal_ = text.starts_with("Fatal error");
        }
        sink_.write(text);
    }

private:
    page_sink sink_{diagnostic_stream};
    std::size_t lines_ = 0;
    bool after_fatal_ = false;
};

std::string last_value;
std::string last_formatted;

}  // namespace

extern "C" {

// Runs the `size` bytes at `source`; returns the reason it stopped (0 when it
// ran to its end, then `velk_web_value` is its value line).
EMSCRIPTEN_KEEPALIVE int velk_web_run(const char* source, std::size_t size) {
    page_sink output(output_stream);
    diagnostic_sink diagnostics;
    velk::interpreter vm;
    vm.set_output(output);
    vm.set_diagnostics(diagnostics);
    vm.set_locations(true);
    vm.set_backtraces(true);
    const velk::run_result result = vm.run(std::string_view(source, size), script_name);
    last_value = result.value_text;
    return static_cast<int>(result.stopped);
}

// The value line of the last run that ran to its end, without its line feed.
EMSCRIPTEN_KEEPALIVE const char* velk_web_value() { return last_value.c_str(); }

// Bytes of the value line.
EMSCRIPTEN_KEEPALIVE std::size_t velk_web_value_size() { return last_value.size(); }

// Formats the `size` bytes at `source` as `velk --format` does; returns 1
// when it did (then `velk_web_formatted` is the text), 0 when the script has
// syntax errors, which go to the diagnostic stream, placed as a run's are.
EMSCRIPTEN_KEEPALIVE int velk_web_format(const char* source, std::size_t size) {
    velk::format::format_result result = velk::format::format_script(std::string_view(source, size), script_name);
    last_formatted = std::move(result.text);
    if (!result.formatted) page_sink(diagnostic_stream).write(result.diagnostic_text);
    return result.formatted ? 1 : 0;
}

// The text of the last format that succeeded.
EMSCRIPTEN_KEEPALIVE const char* velk_web_formatted() { return last_formatted.c_str(); }

// Bytes of the formatted text.
EMSCRIPTEN_KEEPALIVE std::size_t velk_web_formatted_size() { return last_formatted.size(); }
}
