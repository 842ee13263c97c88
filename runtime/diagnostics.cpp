// velk run-time machinery: writing diagnostic lines, placed or not.
#include "runtime/diagnostics.h"

namespace velk {

void diagnostic_stream::report(std::string_view line, source_position where) {
    ++count_;
    if (source_name_.empty() || where.line == 0) {
        sink_->write(line);
        return;
    }
    placed_.assign(source_name_);
    placed_ += ':';
    placed_ += std::to_string(where.line);
    placed_ += ':';
    placed_ += std::to_string(where.column);
    placed_ += ": ";
    placed_ += line;
    sink_->write(placed_);
}

}  // namespace velk
