// velk command line: the interactive session loop. Prompts ("> " for a new
// input, "... " while one goes on) are written only when standard input is
// a terminal, so that a piped session prints exactly what its inputs print
// and their values.
#include "cli/interactive.h"

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "cli/input_session.h"
#include "cli/line_reader.h"
#include "cli/signals.h"
#include "cli/terminal_sink.h"

namespace velk {

int run_interactive(velk::interpreter& vm, const interactive_settings& settings) {
    vm.set_locations(settings.locate);
    if (isatty(STDOUT_FILENO)) {
        // Everything the session writes through stdio is flushed before a
        // run starts, so these writes cannot overtake it. They outlive the
        // interpreter.
        static terminal_sink output(STDOUT_FILENO), diagnostics(STDERR_FILENO);
        vm.set_output(output);
        vm.set_diagnostics(diagnostics);
    }
    interrupt_signal signals(vm, interrupt_signal::mode::session);
    stdio_sink values(stdout);
    input_session session([&signals](std::string_view source, std::string_view name,
                                     std::uint32_t first_line) { return signals.run(source, name, first_line); },
                          values);
    if (settings.script) session.run_script(settings.script->text, settings.script->name);

    const bool prompts = isatty(STDIN_FILENO);
    // Line editing draws on the terminal: only when the output is one too.
    const std::unique_ptr<line_reader> reader = make_line_reader(signals, prompts && isatty(STDOUT_FILENO));
    std::string line;
    for (;;) {
        const std::string_view prompt = !prompts ? "" : session.is_inside_input() ? "... " : "> ";
        switch (reader->read_line(prompt, line)) {
        case read_outcome::line: session.take_line(line); break;
        case read_outcome::interrupted: session.abandon_input(); break;
        case read_outcome::end:
            if (prompts) std::fputs("\n", stdout);
            session.finish();
            return 0;
        }
    }
}

}  // namespace velk
