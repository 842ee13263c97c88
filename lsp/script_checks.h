// velk language server: what velk itself says of a document. The syntax
// errors come from a check (the parser, with every error placed); the
// run-time errors and warnings from a run bounded in time and memory, whose
// output is kept only in its first lines. Both go through the embedding
// interface, as any host's would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/source_position.h"
#include "velk/velk.h"

namespace velk::lsp {

enum class finding_kind { error, warning };

// One diagnostic line: its place (line 0 when it has none) and its text
// without the place and the line feed.
struct finding {
    source_position where;
    std::string message;
    finding_kind kind = finding_kind::error;
};

struct run_limits {
    double seconds = 1.0;
    std::size_t memory = std::size_t{64} << 20;
    // A check only parses, so it gets longer and more, but is bounded too:
    // a document of tens of megabytes stops here instead of taking seconds
    // and a gigabyte.
    double check_seconds = 10.0;
    std::size_t check_memory = std::size_t{256} << 20;
    std::size_t findings = 1000;      // lines kept; the rest are counted
    std::size_t output_lines = 10;    // lines of output kept
    std::size_t output_bytes = 4096;  // and at most this many bytes of them
};

struct check_outcome {
    std::vector<finding> findings;
    std::size_t dropped = 0;  // lines past the limit
    bool stopped = false;     // interrupted or out of a limit
};

struct run_outcome {
    std::vector<finding> findings;  // run-time lines only, fatal lines included
    std::size_t dropped = 0;
    velk::stop_reason stopped = velk::stop_reason::none;
    std::string value_text;
    std::string output;  // its first lines
    std::size_t output_total = 0;
};

// The interpreter of a check or run in progress is handed to `started`
// before it begins and to `ended` after it, so that another thread can
// interrupt it in between.
struct interruption_hooks {
    std::function<void(velk::interpreter&)> started;
    std::function<void()> ended;
};

// `text` is the document as is; a first line starting with #! is blanked,
// as the program does.
check_outcome check_document(std::string_view text, const run_limits& limits, const interruption_hooks& hooks);
run_outcome run_document(std::string_view text, const run_limits& limits, const interruption_hooks& hooks);

}  // namespace velk::lsp
