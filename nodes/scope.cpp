// velk node model: find_variable and bind_variable.
#include "nodes/scope.h"

#include "nodes/stack_guard.h"

namespace velk {

binding* find_binding(token_body& scope, const lookup_name& name) {
    for (token_body* current = &scope; current; current = current->lookup_next()) {
#ifdef VELK_FUZZING
        // Scope chains can grow with recursion (a copy made inside a copy
        // hangs from it); under fuzzing every scope visited costs a step.
        if (stack_guard::exhausted()) return nullptr;
#endif
        if (binding* found = current->variables.find(name)) return found;
    }
    return nullptr;
}

binding* find_binding(token_body& scope, std::string_view name) {
    return find_binding(scope, lookup_name{name, name_key(name)});
}

CVelkToken* find_variable(token_body& scope, const lookup_name& name) {
    binding* found = find_binding(scope, name);
    return found ? found->value.get() : nullptr;
}

CVelkToken* find_variable(token_body& scope, std::string_view name) {
    return find_variable(scope, lookup_name{name, name_key(name)});
}

CVelkToken* bind_variable(token_body& scope, std::string_view name, const CVelkToken& node) {
    node_ref copy(node.clone(&scope));
    CVelkToken* bound = copy.get();
    binding* nearest = find_binding(scope, name);
    if (nearest && nearest->value) {
        // Swap first: the replaced value may own the very scope chain we are
        // in, and its deletion must see the new binding already in place.
        std::swap(nearest->value, copy);
    } else {
        scope.variables.find_or_add(name).value = std::move(copy);
    }
    return bound;
}

}  // namespace velk
