// velk run-time machinery: writing diagnostic lines, placed or not.
#include "runtime/diagnostics.h"

namespace velk {

void diagnostic_stream::report_placed(std::string_view line, source_position where) {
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
