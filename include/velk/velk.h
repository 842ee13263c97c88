// velk: the embedding interface. A host creates a velk::interpreter, points
// its output and diagnostics wherever it likes, and runs source texts.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

// text_sink receives text from a running script; stdio_sink and ostream_sink
// write it to a FILE* or any std::ostream.
#include "velk/sinks.h"

namespace velk {

struct run_result {
    // The text form of the script's final value; empty when the value is
    // nothing or the run stopped.
    std::string value_text;
    // The run ran out of stack and was stopped ("Fatal error: stack overflow").
    bool stack_overflow = false;
};

class interpreter {
public:
    interpreter();
    ~interpreter();
    interpreter(const interpreter&) = delete;
    interpreter& operator=(const interpreter&) = delete;

    // What "puts" prints goes here (default: standard output). The sink must
    // outlive the runs that use it.
    void set_output(text_sink& sink);
    // Diagnostic lines go here (default: standard error).
    void set_diagnostics(text_sink& sink);
    // The native stack reserved for each run (default 2 GiB of address space,
    // committed only as used); it bounds how deep a script can recurse.
    void set_stack_reserve(std::size_t bytes);

    // Runs a script. Built-ins replaced by one run stay replaced for the next.
    run_result run(std::string_view source);

private:
    struct state;
    std::unique_ptr<state> state_;
};

}  // namespace velk
