// velk node model: appends a node's text form to a string. Nested nodes write
// into one buffer, so printing a deep tree takes time linear in its size.
#pragma once

#include <string>

#include "nodes/token.h"

namespace velk {

void append_text_form(const CVelkToken& node, std::string& out);

// The text form of a node that writes it with append_text.
template <class Node>
std::string text_by_appending(const Node& node) {
    std::string out;
    node.append_text(out);
    return out;
}

}  // namespace velk
