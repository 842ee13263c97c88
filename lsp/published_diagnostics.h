// velk language server: what a document's check and run found, as the
// protocol's diagnostics: velk's lines at their places (source "velk" for
// the check, "velk run" for the run), and the run's value and first lines
// of output as a hint at the end of the script.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "lsp/diagnostic_worker.h"

namespace velk::lsp {

nlohmann::json diagnostics_of(const document_job& job, const job_results& results, position_encoding encoding);
// "value: ..." or why the run stopped, then its first lines of output.
std::string run_summary(const run_outcome& run, const run_limits& limits);

}  // namespace velk::lsp
