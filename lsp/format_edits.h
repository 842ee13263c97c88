// velk language server: textDocument/formatting, through the formatter
// (format/formatter.h).
#pragma once

#include <nlohmann/json.hpp>
#include <optional>

#include "lsp/documents.h"

namespace velk::lsp {

// The edits that give the document the formatter's layout: none when it has
// it already, one edit of the part that changes otherwise. Nothing when the
// document has syntax errors (the formatter leaves it alone).
std::optional<nlohmann::json> format_edits(document& doc, position_encoding encoding);

}  // namespace velk::lsp
