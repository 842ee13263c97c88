// velk language server: the open documents, as the client last sent them,
// with their line index and outline made when first asked for.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "lsp/outline.h"
#include "lsp/text_positions.h"

namespace velk::lsp {

class document {
public:
    document(std::string text, long long version)
        : text_(std::make_shared<const std::string>(std::move(text))), version_(version) {}

    const std::shared_ptr<const std::string>& text() const { return text_; }
    long long version() const { return version_; }
    const line_index& lines() {
        if (!lines_) lines_.emplace(*text_);
        return *lines_;
    }
    const outline& names() {
        if (!outline_) outline_ = read_outline(*text_);
        return *outline_;
    }

private:
    std::shared_ptr<const std::string> text_;  // shared with the worker
    long long version_;
    std::optional<line_index> lines_;
    std::optional<outline> outline_;
};

using document_store = std::map<std::string, document>;

}  // namespace velk::lsp
