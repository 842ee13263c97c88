// velk command line: lines read from a terminal through libedit, with line
// editing and a history of the session's lines. Built only when libedit is
// found (VELK_HAVE_LIBEDIT).
#pragma once

#include "cli/line_reader.h"

namespace velk {

class edit_line_reader final : public line_reader {
public:
    // libedit's readline interface is one per process: so is this reader.
    explicit edit_line_reader(interrupt_signal& signals);
    ~edit_line_reader() override;
    edit_line_reader(const edit_line_reader&) = delete;
    edit_line_reader& operator=(const edit_line_reader&) = delete;

    read_outcome read_line(std::string_view prompt, std::string& line) override;

private:
    interrupt_signal& signals_;
};

}  // namespace velk
