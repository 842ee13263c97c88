// velk command line: the interactive session loop. Prompts ("> " for a new
// input, "... " while one goes on) are written only when standard input is
// a terminal, so that a piped session prints exactly what its inputs print
// and their values. With line editing, each input is kept whole for the
// history, in the reader and in the history file.
#include "cli/interactive.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "cli/completion.h"
#include "cli/history_file.h"
#include "cli/input_session.h"
#include "cli/line_reader.h"
#include "cli/signals.h"
#include "cli/terminal_sink.h"
#include "runtime/messages.h"

namespace velk {
namespace {

// The inputs of a session that can be recalled: given to the reader, and
// appended to the history file (read back into the reader at the start).
// A reader that recalls nothing keeps no file either.
class kept_inputs {
public:
    explicit kept_inputs(line_reader& reader) : reader_(reader) {
        if (!reader.recalls()) return;
        const std::optional<history_place> place = find_history_place(std::getenv);
        if (!place) return;
        file_.emplace(*place);
        if (!file_->is_open()) {
            const std::string warning =
                file_->too_large()
                    ? messages::history_too_large(place->path, std::to_string(history_file_limit >> 20) + " MiB")
                    : messages::cannot_keep_history(place->path, file_->problem());
            std::fwrite(warning.data(), 1, warning.size(), stderr);
            file_.reset();
            return;
        }
        for (const std::string& entry : file_->entries()) reader.remember(entry);
        if (!file_->entries().empty()) last_ = file_->entries().back();
    }

    // Whether inputs are kept: only then does the loop gather their lines.
    bool is_on() const { return reader_.recalls(); }
    // Keeps an input, unless it is blank or the one kept just before.
    void keep(const std::string& input) {
        if (!is_on() || is_blank_line(input) || input == last_) return;
        reader_.remember(input);
        if (file_) file_->add(input);
        last_ = input;
    }

private:
    line_reader& reader_;
    std::optional<history_file> file_;
    std::string last_;
};

// Gives the session a line read, which holds several when it was recalled
// from the history, and keeps each input it completes. `input` gathers the
// lines of the open input, when inputs are kept (a piped session's inputs,
// up to the memory limit, are not held twice).
void take_lines(input_session& session, kept_inputs& kept, std::string_view lines, std::string& input) {
    for (;;) {
        const std::size_t feed = lines.find('\n');
        const std::string_view line = lines.substr(0, feed);
        if (kept.is_on()) {
            if (session.is_inside_input()) input += '\n';
            input += line;
        }
        session.take_line(line);
        if (!session.is_inside_input() && kept.is_on()) {
            kept.keep(input);
            input.clear();
        }
        if (feed == std::string_view::npos) return;
        lines.remove_prefix(feed + 1);
    }
}

}  // namespace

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
    line_reader_settings reading;
    // Line editing draws on the terminal: only when the output is one too.
    reading.editing = prompts && isatty(STDOUT_FILENO);
    reading.from_terminal = prompts;
    reading.line_limit = input_limit;
    reading.names = [&vm] { return completion_names(vm); };
    const std::unique_ptr<line_reader> reader = make_line_reader(signals, reading);
    kept_inputs kept(*reader);
    std::string line, input;
    try {
        for (;;) {
            const std::string_view prompt = !prompts ? "" : session.is_inside_input() ? "... " : "> ";
            switch (reader->read_line(prompt, line)) {
            case read_outcome::line: take_lines(session, kept, line, input); break;
            case read_outcome::interrupted:
                // The lines of the dropped input can still be recalled.
                kept.keep(input);
                input.clear();
                session.abandon_input();
                break;
            case read_outcome::end:
                if (prompts) std::fputs("\n", stdout);
                kept.keep(input);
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
