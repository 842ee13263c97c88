// velk node model: appends a node's text form to a string. Nested nodes write
// into one buffer, so printing a deep tree takes time linear in its size.
#pragma once

#include <string>

#include "nodes/token.h"

namespace velk {

void append_text_form(const CVelkToken& node, std::string& out);

}  // namespace velk
