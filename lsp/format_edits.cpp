// velk language server: the formatter's text as one edit.
#include "lsp/format_edits.h"

#include "format/formatter.h"
#include "lsp/language_features.h"

namespace velk::lsp {

std::optional<nlohmann::json> format_edits(document& doc, position_encoding encoding) {
    const std::string& old_text = *doc.text();
    const velk::format::format_result formatted = velk::format::format_script(old_text, "doc");
    if (!formatted.formatted) return std::nullopt;
    const std::string& new_text = formatted.text;
    if (new_text == old_text) return nlohmann::json::array();
    // One edit, of the part that changes: what stays before and after it is
    // left alone, and so are the editor's marks and its final line.
    std::size_t prefix = 0;
    while (prefix < old_text.size() && prefix < new_text.size() && old_text[prefix] == new_text[prefix]) ++prefix;
    std::size_t suffix = 0;
    while (suffix < old_text.size() - prefix && suffix < new_text.size() - prefix &&
           old_text[old_text.size() - 1 - suffix] == new_text[new_text.size() - 1 - suffix])
        ++suffix;
    // Never inside a UTF-8 sequence, whose halves the encodings cannot name.
    auto continues = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
    while (prefix > 0 && continues(old_text[prefix])) --prefix;
    while (suffix > 0 && continues(old_text[old_text.size() - suffix])) --suffix;
    return nlohmann::json::array({{{"range", protocol_range(doc.lines(), prefix, old_text.size() - suffix, encoding)},
                                   {"newText", new_text.substr(prefix, new_text.size() - suffix - prefix)}}});
}

}  // namespace velk::lsp
