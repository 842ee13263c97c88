// velk node model: a block seen as a scope. Names are looked up along the
// chain of enclosing scopes; binding replaces the nearest binding that holds
// a value, or creates one in the given scope.
#pragma once

#include <string_view>

#include "nodes/token_body.h"

namespace velk {

// The nearest binding of `name` along the chain from `scope`, or null.
binding* find_binding(token_body& scope, const lookup_name& name);
binding* find_binding(token_body& scope, std::string_view name);

// What the nearest binding holds: a node still owned by its scope, or
// nothing (no binding, or the nearest binding holds nothing).
CVelkToken* find_variable(token_body& scope, const lookup_name& name);
CVelkToken* find_variable(token_body& scope, std::string_view name);

// Binds a copy of `node`, made with `scope` as the parent of its blocks, and
// returns that copy (still owned by the binding). `node` is not consumed.
CVelkToken* bind_variable(token_body& scope, std::string_view name, const CVelkToken& node);

}  // namespace velk
