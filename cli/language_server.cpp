// velk command line: starting the language server, or saying that this build
// has none.
#include "cli/language_server.h"

#include <unistd.h>

#include <cstdio>

#ifdef VELK_HAVE_LSP
#include "lsp/server.h"
#endif

namespace velk::cli {

int serve_language_server() {
#ifdef VELK_HAVE_LSP
    velk::lsp::server_settings settings;
    settings.version = VELK_VERSION;
    return velk::lsp::serve(STDIN_FILENO, STDOUT_FILENO, settings);
#else
    std::fputs("velk: this velk was built without the language server (it needs nlohmann-json)\n", stderr);
    return 1;
#endif
}

}  // namespace velk::cli
