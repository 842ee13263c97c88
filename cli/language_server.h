// velk command line: `velk --lsp`, the language server on standard input and
// output, when the build has it (lsp/server.h).
#pragma once

namespace velk::cli {

// Serves until the client's "exit"; returns the exit status.
int serve_language_server();

}  // namespace velk::cli
