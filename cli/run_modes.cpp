// velk command line: running or checking a script.
#include "cli/run_modes.h"

#include "cli/signals.h"

namespace velk::cli {

int exit_status(const run_result& result, bool strict) {
    switch (result.stopped) {
    case stop_reason::stack_overflow:
    case stop_reason::out_of_memory: return 1;
    case stop_reason::interrupted: return 130;
    case stop_reason::time_limit: return 124;
    case stop_reason::none: break;
    }
    return strict && result.diagnostics > 0 ? 2 : 0;
}

int run_script(interpreter& vm, console& streams, const script& loaded, bool strict) {
    run_result result;
    {
        interrupt_signal interrupts(vm, interrupt_signal::mode::script);
        result = interrupts.run(loaded.text, loaded.name);
    }
    if (result.stopped == stop_reason::none) {
        streams.output().write(result.value_text);
        streams.output().write("\n");
    }
    return exit_status(result, strict);
}

int check_script(interpreter& vm, const script& loaded) { return vm.check(loaded.text, loaded.name) > 0 ? 1 : 0; }

}  // namespace velk::cli
