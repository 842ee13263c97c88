// velk node model: the text form and truth of values and nodes. Nested nodes
// write into one buffer, so printing a deep tree takes time linear in its
// size.
#pragma once

#include <string>

#include "nodes/value.h"

namespace velk {

void append_text_form(const CVelkToken& node, std::string& out);
void append_text_form(const value& item, std::string& out);
std::string text_form(const value& item);
bool is_true(const value& item);

}  // namespace velk
