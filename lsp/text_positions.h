// velk language server: places in a document. velk counts columns in bytes;
// the protocol counts characters in UTF-16 code units unless the client
// accepts UTF-8. A line_index converts between byte offsets and protocol
// positions in either encoding. Bytes that are not valid UTF-8 count as one
// unit each, as a replacement character would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "runtime/source_position.h"

namespace velk::lsp {

enum class position_encoding { utf16, utf8 };

struct protocol_position {
    std::uint32_t line = 0;  // from 0
    std::uint32_t character = 0;
};

class line_index {
public:
    explicit line_index(std::string_view text);

    // The protocol position of a byte offset (clamped to the text).
    protocol_position position_of(std::size_t offset, position_encoding encoding) const;
    // The byte offset of a protocol position; a character past the end of
    // its line gives the line's end, a line past the last the text's end.
    std::size_t offset_of(protocol_position position, position_encoding encoding) const;
    // The byte offset of velk's line and byte column (both from 1).
    std::size_t offset_of(source_position place) const;

private:
    std::string_view text_;
    std::vector<std::size_t> line_starts_;
};

}  // namespace velk::lsp
