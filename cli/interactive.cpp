// velk command line: the interactive session loop. Prompts ("> " for a new
// input, "... " while one goes on) are written only when standard input is
// a terminal, so that a piped session prints exactly what its inputs print
// and their values.
#include "cli/interactive.h"

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "cli/input_session.h"
#include "cli/line_reader.h"
#include "cli/plain_line_reader.h"
#include "cli/signals.h"
#include "cli/terminal_sink.h"
#include "runtime/messages.h"

namespace velk {

int run_interactive(velk::interpreter& vm, const interactive_settings& settings) {
    const std::size_t input_limit = settings.input_limit;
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
                          values, "<stdin>", input_limit);
    if (settings.script) session.run_script(settings.script->text, settings.script->name);

    const bool prompts = isatty(STDIN_FILENO);
    // Line editing draws on the terminal: only when the output is one too.
    const bool editing = prompts && isatty(STDOUT_FILENO);
    const std::unique_ptr<line_reader> reader =
        editing ? make_line_reader(signals, true)
                : std::make_unique<plain_line_reader>(signals, STDIN_FILENO, input_limit);
    std::string line;
    try {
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
    } catch (const std::bad_alloc&) {
        // An input past its bound, or no memory left to read one: the
        // session ends as a run out of memory does. Every run has flushed
        // what it wrote, so the line comes after it.
        std::fflush(stdout);
        std::fwrite(messages::out_of_memory.data(), 1, messages::out_of_memory.size(), stderr);
        return 1;
    }
}

}  // namespace velk
