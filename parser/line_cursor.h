// velk parser: turns byte offsets of a source text into lines and columns.
// The parser asks for places in the order it reads, so the cursor only moves
// forward and the whole text is scanned once.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "runtime/source_position.h"

namespace velk::core {

class line_cursor {
public:
    line_cursor(std::string_view text, std::uint32_t first_line)
        : text_(text), first_line_(first_line), line_(first_line) {}

    source_position at(std::size_t offset) {
        if (offset < scanned_) {  // not expected; start again from the top
            scanned_ = 0;
            line_ = first_line_;
            line_start_ = 0;
        }
        offset = std::min(offset, text_.size());
        // Most steps are a few bytes, shorter than a call of memchr.
        while (scanned_ < offset && offset - scanned_ < 16) {
            if (text_[scanned_++] == '\n') {
                line_start_ = scanned_;
                ++line_;
            }
        }
        while (scanned_ < offset) {
            const void* feed = std::memchr(text_.data() + scanned_, '\n', offset - scanned_);
            if (!feed) {
                scanned_ = offset;
                break;
            }
            scanned_ = static_cast<std::size_t>(static_cast<const char*>(feed) - text_.data()) + 1;
            line_start_ = scanned_;
            ++line_;
        }
        return {line_, static_cast<std::uint32_t>(offset - line_start_ + 1)};
    }

private:
    std::string_view text_;
    std::uint32_t first_line_;
    std::uint32_t line_;
    std::size_t scanned_ = 0;     // bytes before this offset are counted
    std::size_t line_start_ = 0;  // offset of the first byte of line_
};

}  // namespace velk::core
