// velk runtime: growing a text read whole within its bound.
#include "runtime/bounded_text.h"

#include <algorithm>
#include <new>

namespace velk {

bool bounded_text::expect(std::uintmax_t size) {
    // Compared before the cast below, so a size too wide for std::size_t is refused, not cut
    // short.
    if (size > room()) return false;
    try {
        text_.reserve(text_.size() + static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool bounded_text::append(const char* bytes, std::size_t count) {
    if (count > room()) return false;
    try {
        // With 60 bytes filling a capacity of 60, a bound of 100 and 10 more to add, doubling
        // gives 120 and the bound cuts it to 100, which still holds the 70 needed since count fits
        // in room().
        if (text_.capacity() - text_.size() < count)
            text_.reserve(std::min(std::max(text_.capacity() * 2, text_.size() + count), most_bytes_));
        text_.append(bytes, count);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

}  // namespace velk
