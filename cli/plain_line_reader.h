// velk command line: lines read from standard input with read(2), without
// editing. On a terminal, the terminal's own line discipline does what
// editing there is (erase, kill, Ctrl-D), and the keys it has no use for
// (arrows, function keys) are dropped from the line.
#pragma once

#include <cstddef>

#include "cli/line_reader.h"
#include "velk/velk.h"

namespace velk {

class plain_line_reader final : public line_reader {
public:
    // A line may hold at most `line_limit` bytes: past them, read_line
    // throws std::bad_alloc, as running out of memory does (the memory limit
    // is the bound), so that an endless line is never held whole. Lines read
    // `from_terminal` lose the sequences that arrow and function keys send.
    explicit plain_line_reader(interrupt_signal& signals, int descriptor = 0,
                               std::size_t line_limit = interpreter::default_memory_limit, bool from_terminal = false)
        : signals_(signals), descriptor_(descriptor), line_limit_(line_limit), from_terminal_(from_terminal) {}
    read_outcome read_line(std::string_view prompt, std::string& line) override;

private:
    enum class fill_outcome { more, end, interrupted };
    // Waits for input and appends what there is to the buffer.
    fill_outcome read_more();

    interrupt_signal& signals_;
    int descriptor_;
    std::size_t line_limit_;
    bool from_terminal_;
    std::string buffered_;  // read but not yet returned, from `start_`
    std::size_t start_ = 0;
    std::size_t searched_ = 0;  // no line feed in the buffer before this offset
    bool at_end_ = false;
};

}  // namespace velk
