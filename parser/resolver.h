// velk parser: the resolver, run once over a parsed script before it runs.
// It interns every name, numbers the blocks of the script and of each
// function, lists what each block can bind (the targets of the assignments
// run in it), and gives each name in the code the few blocks of its own
// function that could hold it.
#pragma once

#include "nodes/composite_tokens.h"

namespace velk::core {

void resolve_script(token_body& script, symbol_table& symbols);

}  // namespace velk::core
