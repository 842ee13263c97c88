// velk language server: the answers read from a document's outline: hover,
// definition, document symbols and completion, as protocol JSON.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "lsp/documents.h"

namespace velk::lsp {

// A range of bytes as a protocol range.
nlohmann::json protocol_range(const line_index& lines, std::size_t begin, std::size_t end, position_encoding encoding);

nlohmann::json hover(document& doc, std::size_t offset, position_encoding encoding);
nlohmann::json definition(document& doc, const std::string& uri, std::size_t offset, position_encoding encoding);
nlohmann::json document_symbols(document& doc, position_encoding encoding);
nlohmann::json completion(document& doc, std::size_t offset);

}  // namespace velk::lsp
