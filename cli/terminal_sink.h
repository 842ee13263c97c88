// velk command line: a text sink that writes each text to its file
// descriptor at once. On a terminal, a session's runs write through these,
// so that what a long run prints shows while it runs, and output and
// diagnostics reach the screen in the order they were written.
#pragma once

#include "velk/sinks.h"

namespace velk {

class terminal_sink final : public text_sink {
public:
    explicit terminal_sink(int descriptor) : descriptor_(descriptor) {}
    void write(std::string_view text) override;

private:
    int descriptor_;
};

}  // namespace velk
