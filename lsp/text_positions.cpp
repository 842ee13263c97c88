// velk language server: byte offsets to protocol positions and back.
#include "lsp/text_positions.h"

#include <algorithm>

namespace velk::lsp {
namespace {

// The length in bytes of the UTF-8 sequence starting at `at` (1 for a byte
// that starts none), and its length in UTF-16 units.
struct code_point {
    std::size_t bytes;
    std::uint32_t utf16_units;
};

code_point read_code_point(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    // ASCII, and a byte that starts no sequence: length 0, one unit.
    std::size_t length = 0;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    if (length == 0) return {1, 1};
    if (at + length > text.size()) return {1, 1};
    for (std::size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return {1, 1};
    return {length, length == 4 ? 2u : 1u};
}

}  // namespace

line_index::line_index(std::string_view text) : text_(text) {
    line_starts_.push_back(0);
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') line_starts_.push_back(i + 1);
}

protocol_position line_index::position_of(std::size_t offset, position_encoding encoding) const {
    offset = std::min(offset, text_.size());
    const auto after = std::upper_bound(line_starts_.begin(), line_starts_.end(), offset);
    const auto line = static_cast<std::size_t>(after - line_starts_.begin()) - 1;
    std::size_t at = line_starts_[line];
    if (encoding == position_encoding::utf8)
        return {static_cast<std::uint32_t>(line), static_cast<std::uint32_t>(offset - at)};
    std::uint32_t units = 0;
    while (at < offset) {
        const code_point next = read_code_point(text_, at);
        at += next.bytes;
        units += next.utf16_units;
    }
    return {static_cast<std::uint32_t>(line), units};
}

std::size_t line_index::offset_of(protocol_position position, position_encoding encoding) const {
    if (position.line >= line_starts_.size()) return text_.size();
    const std::size_t start = line_starts_[position.line];
    std::size_t end = position.line + 1 < line_starts_.size() ? line_starts_[position.line + 1] - 1 : text_.size();
    if (end > start && text_[end - 1] == '\r') --end;
    if (encoding == position_encoding::utf8) return std::min(start + position.character, end);
    std::size_t at = start;
    std::uint32_t units = 0;
    while (at < end && units < position.character) {
        const code_point next = read_code_point(text_, at);
        // A position between the two halves of a surrogate pair means the
        // character itself.
        if (units + next.utf16_units > position.character) break;
        at += next.bytes;
        units += next.utf16_units;
    }
    return at;
}

std::size_t line_index::offset_of(source_position place) const {
    if (place.line == 0 || place.line > line_starts_.size()) return 0;
    return std::min(line_starts_[place.line - 1] + (place.column > 0 ? place.column - 1 : 0), text_.size());
}

}  // namespace velk::lsp
