// velk interpreter: standard output and standard error as a pair of buffered
// sinks. Writing to one first empties the other's buffer, so that lines
// reach a terminal (or a file both go to) in the order they were written,
// while a stream of diagnostics costs a system call per buffer, not per line.
// A sink remembers the first write that failed (a closed stream, a full
// disk) and drops everything after it.
#pragma once

#include <string>

#include "velk/sinks.h"

namespace velk {

// Writes all of `text` to `descriptor`, going on after a signal and waiting
// while a non-blocking stream is full; returns 0, or the errno of the
// failure that stopped it.
int write_all(int descriptor, std::string_view text);

class console_sink final : public text_sink {
public:
    explicit console_sink(int descriptor) : descriptor_(descriptor) {}
    ~console_sink() override;
    void write(std::string_view text) override;
    void flush() override;
    // The errno of the first write that failed, or 0.
    int error() const { return error_; }

private:
    friend class console;
    int descriptor_;
    console_sink* partner_ = nullptr;
    std::string pending_;
    int error_ = 0;
};

class console {
public:
    console();
    text_sink& output() { return output_; }
    text_sink& diagnostics() { return diagnostics_; }
    // The errno of the first failed write to standard output, or 0.
    int output_error() const { return output_.error(); }

private:
    console_sink output_;
    console_sink diagnostics_;
};

}  // namespace velk
