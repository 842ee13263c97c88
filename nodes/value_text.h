// velk node model: the text form and truth of values and nodes. Nested nodes
// write into one buffer, so printing a deep tree takes time linear in its
// size.
#pragma once

#include <cstddef>
#include <string>

#include "nodes/value.h"

namespace velk::core {

void append_text_form(const CVelkToken& node, std::string& out);
void append_text_form(const value& item, std::string& out);
std::string text_form(const value& item);
// The text form of `item` up to `bytes` bytes, with "..." after it when it
// is longer; it takes time in proportion to `bytes`, not to the value.
std::string text_form_cut(const value& item, std::size_t bytes);
inline bool is_true(const value& item) {
    switch (item.kind()) {
    case value_kind::nothing:
    case value_kind::error: return false;
    case value_kind::integer: return item.as_integer() != 0;
    case value_kind::builtin:
    case value_kind::function: return true;
    case value_kind::node: return item.as_node()->is_true();
    }
    return false;
}

}  // namespace velk::core
