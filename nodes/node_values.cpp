// velk node model: the value that a copy of each kind of node stands for.
// Integers and signals become words; a definition becomes a new function
// value; every other node is immutable and is shared, not copied.
#include "nodes/closure.h"
#include "nodes/leaf_tokens.h"

namespace velk::core {

value token_string::clone(scope_link&) const { return value::of_node(this); }
value token_num::clone(scope_link&) const { return value::integer(number); }
value token_varname::clone(scope_link&) const { return value::of_node(this); }
value token_msg::clone(scope_link&) const { return value::error(); }
value token_body::clone(scope_link&) const { return value::of_node(this); }
value token_fndef::clone(scope_link& scope) const { return make_function(*this, scope); }
value token_fncall::clone(scope_link&) const { return value::of_node(this); }
value token_assign::clone(scope_link&) const { return value::of_node(this); }

}  // namespace velk::core
