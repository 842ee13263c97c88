// velk command line: reading the lines of an interactive session. A plain
// reader takes bytes from standard input as they come; when the program is
// built with libedit, a terminal gets line editing and history instead.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace velk {

class interrupt_signal;

enum class read_outcome {
    line,         // a line was read
    interrupted,  // Ctrl-C: the line being typed is dropped
    end,          // end of input
};

class line_reader {
public:
    virtual ~line_reader() = default;
    // Shows `prompt` (none when empty) and reads one line into `line`,
    // without its line feed. A last line without a line feed is a line too.
    // After a Ctrl-C at a prompt, the cursor is left at the start of a line.
    virtual read_outcome read_line(std::string_view prompt, std::string& line) = 0;
};

// A reader of standard input: with line editing and history when `editing`
// and the program has libedit, plain otherwise.
std::unique_ptr<line_reader> make_line_reader(interrupt_signal& signals, bool editing);

}  // namespace velk
