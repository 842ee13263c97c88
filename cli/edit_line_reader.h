// velk command line: lines read from a terminal through libedit, with line
// editing, a history of the session's inputs and Tab completing names. Built
// only when libedit's header is found (VELK_HAVE_LIBEDIT); the library
// itself is loaded when a session first needs it (cli/libedit.h).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli/libedit.h"
#include "cli/line_reader.h"

namespace velk {

class edit_line_reader final : public line_reader {
public:
    // libedit's editor is made once per process and kept: so is this reader.
    // Tab completes from `names`, asked for at each Tab.
    edit_line_reader(interrupt_signal& signals, const libedit& api, std::function<std::vector<std::string>()> names);
    ~edit_line_reader() override;
    edit_line_reader(const edit_line_reader&) = delete;
    edit_line_reader& operator=(const edit_line_reader&) = delete;

    read_outcome read_line(std::string_view prompt, std::string& line) override;
    bool recalls() const override { return true; }
    void remember(std::string_view input) override;

private:
    interrupt_signal& signals_;
    const libedit& edit_;
    std::function<std::vector<std::string>()> names_;
};

}  // namespace velk
