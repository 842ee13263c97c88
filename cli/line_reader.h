// velk command line: reading the lines of an interactive session. A plain
// reader takes bytes from standard input as they come; when the program is
// built with libedit, a terminal gets line editing, history and the
// completion of names instead.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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
    // A line recalled from the history may hold line feeds: it is the lines
    // of one input.
    virtual read_outcome read_line(std::string_view prompt, std::string& line) = 0;
    // Whether earlier inputs can be recalled (a session keeps a history only
    // then).
    virtual bool recalls() const { return false; }
    // Adds an input, its lines joined by line feeds, to what can be recalled.
    virtual void remember(std::string_view /*input*/) {}
};

struct line_reader_settings {
    // Line editing, history and completion, when the program has libedit.
    bool editing = false;
    // Standard input is a terminal: a plain reader drops the sequences that
    // arrow and function keys send (cli/key_sequences.h).
    bool from_terminal = false;
    // A plain reader's bound on a line (plain_line_reader).
    std::size_t line_limit = SIZE_MAX;
    // The names Tab completes, asked for at each Tab.
    std::function<std::vector<std::string>()> names;
};

// A reader of standard input: with line editing when asked for and the
// program has libedit (and can load it), plain otherwise.
std::unique_ptr<line_reader> make_line_reader(interrupt_signal& signals, const line_reader_settings& settings);

}  // namespace velk
