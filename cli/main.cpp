// velk: the command-line program. `velk script.vlk` runs the script, prints
// what it prints and then the text form of its last statement's value; the
// options (cli/command_line.h) choose another source or mode.
#include <cstring>
#include <optional>
#include <string>

#include "cli/command_line.h"
#include "cli/help_text.h"
#include "cli/interactive.h"
#include "cli/run_modes.h"
#include "cli/script_loader.h"
#include "cli/signals.h"
#include "interpreter/console.h"
#include "runtime/messages.h"
#include "velk/velk.h"

namespace {

using namespace velk::cli;

// Does what the options ask, writing through `streams`; returns the status.
int carry_out(const options& given, velk::console& streams) {
    switch (given.what) {
    case action::help: streams.output().write(help_text(given.program)); return 0;
    case action::version: streams.output().write(version_line()); return 0;
    case action::usage_error: streams.output().write(usage_line(given.program)); return 1;
    case action::run:
    case action::check:
    case action::interactive: break;
    }
    velk::interpreter vm;
    vm.set_output(streams.output());
    vm.set_diagnostics(streams.diagnostics());
    vm.set_locations(given.locate);
    if (given.memory_limit) vm.set_memory_limit(*given.memory_limit);
    vm.set_time_limit(given.time_limit);
    // Every mode loads its script here, the same way. A session reads its
    // inputs from standard input, so a file or the text of -e runs before
    // them, and "-i -" is a session without a script, as "-i" is.
    const bool interactive = given.what == action::interactive;
    std::optional<script> loaded;
    if (!interactive || given.source == source_kind::file || given.source == source_kind::text) {
        loaded = load_script(given);
        if (!loaded) {
            streams.output().write(velk::messages::cannot_open_script(given.script));
            return 1;
        }
    }
    if (interactive) {
        velk::interactive_settings settings;
        settings.script = loaded ? &*loaded : nullptr;
        settings.locate = given.locate;
        return velk::run_interactive(vm, settings);
    }
    if (given.what == action::check) return check_script(vm, *loaded);
    return run_script(vm, streams, *loaded, given.strict);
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
