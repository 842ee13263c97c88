// velk language server: `velk --lsp`. Reads LSP 3.17 messages from standard
// input and answers on standard output: full document sync, diagnostics from
// a check and from a bounded run (diagnostic_worker.h), hover, definition,
// document symbols, completion and formatting. Nothing a client sends can
// crash it: a malformed message, an unknown method or a document it does not
// have gets an error response or a log line.
#pragma once

#include <chrono>
#include <string>

#include "lsp/script_checks.h"

namespace velk::lsp {

struct server_settings {
    std::string version;  // of velk, for serverInfo
    run_limits limits;
    std::chrono::milliseconds pause{150};  // after a change, before checking it
    std::size_t largest_message = std::size_t{256} << 20;
    std::size_t largest_outlined = std::size_t{16} << 20;  // for hover, definition, symbols, completion
};

// Serves one client on `input` and `output` until "exit" or the end of the
// input; returns the exit status: 0 after a shutdown request, 1 otherwise.
int serve(int input, int output, const server_settings& settings);

}  // namespace velk::lsp
