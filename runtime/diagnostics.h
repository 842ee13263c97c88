// velk run-time machinery: the diagnostics of a run. Every syntax error,
// run-time error, warning and fatal line goes through one diagnostic_stream,
// which counts them and, when asked, starts each with the place of the fault
// ("NAME:LINE:COLUMN: ").
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/source_position.h"
#include "velk/sinks.h"

namespace velk {

class diagnostic_stream {
public:
    explicit diagnostic_stream(text_sink& sink) : sink_(&sink) {}

    void set_sink(text_sink& sink) { sink_ = &sink; }
    text_sink& sink() const { return *sink_; }

    // Lines from now on start with "NAME:LINE:COLUMN: " where the place is
    // known; an empty name turns that off.
    void set_source_name(std::string_view name) { source_name_ = name; }

    // Writes one line (which ends with its line feed).
    void report(std::string_view line, source_position where = {}) {
        ++count_;
        if (source_name_.empty() || where.line == 0)
            sink_->write(line);
        else
            report_placed(line, where);
    }

    // Writes lines that go with the last diagnostic (its backtrace), not
    // counted and not placed.
    void supplement(std::string_view lines) { sink_->write(lines); }

    std::size_t count() const { return count_; }
    void reset_count() { count_ = 0; }

private:
    void report_placed(std::string_view line, source_position where);

    text_sink* sink_;
    std::string source_name_;
    std::string placed_;  // reused, so a flood of errors allocates once
    std::size_t count_ = 0;
};

}  // namespace velk
