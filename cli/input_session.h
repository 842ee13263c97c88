// velk command line: the inputs of an interactive session. Lines go in one
// by one; at the end of a line that closes every bracket and string, the
// lines so far are one input, which is run, and its value is shown as a
// script's final value is. Line numbers go on from one input to the next, so
// diagnostics with locations point into the session.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "parser/input_scanner.h"
#include "velk/velk.h"

namespace velk {

// Whether a line holds only blanks (a session skips such an input, and
// history does not keep it).
bool is_blank_line(std::string_view line);

class input_session {
public:
    // Runs a text under a name, its first line numbered `first_line`.
    using runner = std::function<run_result(std::string_view source, std::string_view name, std::uint32_t first_line)>;

    // Values go to `values`; the inputs are run under `name`. An input may
    // hold at most `input_limit` bytes, its line feeds included.
    input_session(runner run, text_sink& values, std::string name = "<stdin>", std::size_t input_limit = SIZE_MAX);

    // Runs a whole script as one input of its own, under its own name and
    // from its line 1; the numbering of the session's lines goes on as
    // before.
    void run_script(std::string_view source, std::string_view name);
    // The next line, without its line feed. An input of blanks only is
    // skipped. A line that would take the open input past its bound throws
    // std::bad_alloc, as running out of memory does (the memory limit is the
    // bound), and leaves the session as it was.
    void take_line(std::string_view line);
    // Drops the input in progress (Ctrl-C); its lines still count.
    void abandon_input();
    // The end of the lines: runs an input that is still open.
    void finish();

    // Whether lines of an input that is not complete yet are held.
    bool is_inside_input() const { return !pending_.empty(); }

private:
    void run_pending();
    void show_value(const run_result& result);

    runner run_;
    text_sink& values_;
    std::string name_;
    std::size_t input_limit_;
    std::string pending_;  // the lines of the open input, each with its line feed
    core::input_scanner scanner_;
    std::uint32_t next_line_ = 1;   // the number of the next line to come
    std::uint32_t first_line_ = 1;  // the number of the open input's first line
};

}  // namespace velk
