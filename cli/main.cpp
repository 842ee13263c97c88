// velk: the command-line program. `velk script.vlk` runs the script, prints
// what it prints and then the text form of its last statement's value; the
// options (cli/command_line.h) choose another source or mode.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "cli/command_line.h"
#include "cli/format_files.h"
#include "cli/help_text.h"
#include "cli/interactive.h"
#include "cli/language_server.h"
#include "cli/run_modes.h"
#include "cli/script_loader.h"
#include "cli/signals.h"
#include "interpreter/console.h"
#include "runtime/messages.h"
#include "velk/velk.h"

namespace {

using namespace velk::cli;

// The shortest time limit a run gets after loading, however little is left:
// a limit of 0 would mean none.
constexpr double shortest_time_limit = 1e-9;

// A script that could not be loaded: the file cannot be read, or loading
// stopped as a run stops, with the same fatal line and status.
int cannot_load(const options& given, velk::console& streams, const load_result& load) {
    if (load.stopped != velk::stop_reason::none) return report_stop(streams, load.stopped);
    streams.output().write(velk::messages::cannot_open_script(given.script));
    return 1;
}

// Does what the options ask, writing through `streams`; returns the status.
int carry_out(const options& given, velk::console& streams) {
    switch (given.what) {
    case action::help: streams.output().write(help_text(given.program)); return 0;
    case action::version: streams.output().write(version_line()); return 0;
    case action::usage_error:
        streams.diagnostics().write(given.mistake);
        streams.output().write(usage_line(given.program));
        return 1;
    case action::format: return format_files(given, streams);
    case action::lsp: return serve_language_server();
    case action::run:
    case action::check:
    case action::interactive: break;
    }
    // The time limit counts from here: a run or a check has what loading
    // left of it.
    const velk::deadline until = velk::deadline::after(given.time_limit);
    velk::interpreter vm;
    vm.set_output(streams.output());
    vm.set_diagnostics(streams.diagnostics());
    vm.set_locations(given.locate);
    vm.set_backtraces(given.backtrace);
    if (given.memory_limit) vm.set_memory_limit(*given.memory_limit);
    vm.set_time_limit(given.time_limit);
    if (given.what != action::interactive) {
        velk::interrupt_signal interrupts(vm, velk::interrupt_signal::mode::script);
        const load_result load = load_script(given, interrupts, until);
        if (!load.loaded) return cannot_load(given, streams, load);
        if (until.is_set()) vm.set_time_limit(std::max(until.seconds_left(), shortest_time_limit));
        if (given.what == action::check) return check_script(interrupts, *load.loaded);
        return run_script(interrupts, streams, *load.loaded, given.strict);
    }
    // A session reads its inputs from standard input, so a file or the text
    // of -e runs before them, and "-i -" is a session without a script, as
    // "-i" is. Loading it is bounded by the time limit, as each run is.
    std::optional<script> loaded;
    if (given.source == source_kind::file || given.source == source_kind::text) {
        load_result load;
        {
            velk::interrupt_signal interrupts(vm, velk::interrupt_signal::mode::script);
            load = load_script(given, interrupts, until);
        }
        if (!load.loaded) return cannot_load(given, streams, load);
        loaded = std::move(load.loaded);
    }
    velk::interactive_settings settings;
    settings.script = loaded ? &*loaded : nullptr;
    settings.locate = given.locate;
    settings.input_limit = source_limit(given);
    return velk::run_interactive(vm, settings);
}

// Standard output that could not be written is reported once, and fails the
// program.
int after_output(velk::console& streams, int status) {
    streams.output().flush();
    const int error = streams.output_error();
    if (error == 0) return status;
    streams.diagnostics().write(velk::messages::cannot_write_output(std::strerror(error)));
    streams.diagnostics().flush();
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    velk::end_on_closed_pipe();
    const options given = parse_command_line(argc, argv);
    velk::console streams;
    const int status = carry_out(given, streams);
    return after_output(streams, status);
}
