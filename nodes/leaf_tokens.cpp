// velk node model: the text form of integers, always in full decimal.
#include "nodes/leaf_tokens.h"

#include <charconv>

namespace velk {

std::string token_num::to_string() const {
    char digits[16];
    auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    return std::string(digits, end);
}

}  // namespace velk
