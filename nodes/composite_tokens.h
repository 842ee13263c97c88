// velk node model: the nodes that hold other nodes, besides blocks: function
// definitions (hold their block), calls (their arguments) and assignments
// (their right-hand side, which may be absent).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "nodes/compiled_form.h"
#include "nodes/site.h"
#include "nodes/token_body.h"
#include "runtime/source_position.h"

namespace velk::core {

class token_fndef final : public CVelkToken {
public:
    explicit token_fndef(source_position place) : CVelkToken(KIND_FNDEF), where(place) {}
    value clone(scope_link& scope) const override;
    std::string to_string() const override;
    bool is_true() const override { return true; }

    const source_position where;  // of the "["
    node_pool::vector<std::string> param_names;
    owned<token_body> block;

    // Filled by the resolver: the distinct parameter names, in order of
    // first appearance (the slots of a call frame), and for each parameter
    // the slot its argument goes to (a repeated name takes the later one).
    node_pool::vector<symbol> frame_names;
    node_pool::vector<std::uint32_t> param_slots;
    // For a definition with many parameters: an index of `frame_names`, so
    // that resolving and looking up names stays linear in the text however
    // long the parameter list is.
    std::unique_ptr<std::unordered_map<symbol, std::uint32_t>> frame_index;
    // Whether a call of it can leave a function value hanging from one of
    // its blocks once it has returned: its unit holds a definition (bound,
    // the value hangs where it was bound), or a variable reference whose
    // copy can be the call's value (the last statement, through nested
    // blocks and the block arguments of a last call, which "if" runs in
    // place). Such a value looks names up through the function's top block
    // and so through the frame of any of its calls still running.
    bool may_leave_functions = false;
    // Filled when it is prepared for calls (interpreter/compiler.h):
    // the compiled form of the body, or null when the body has a part it
    // does not run; and the number of slots of each call frame, frame_names'
    // and then the compiled form's registers.
    mutable std::unique_ptr<const compiled_body> compiled;
    mutable std::uint32_t frame_slot_count = 0;
    mutable bool calls_prepared = false;
    mutable bool called_before = false;
    // Whether argument i goes to slot i (no parameter name repeats).
    mutable bool params_in_order = false;
    // Once prepared, the number of parameters when they are in order (a
    // compiled call of as many arguments is made at once), else a count no
    // call has.
    mutable std::uint32_t compiled_arity = UINT32_MAX;

    // The slot of `name` in a call frame, or -1.
    int frame_slot_of(symbol name) const {
        if (frame_index) {
            auto found = frame_index->find(name);
            return found == frame_index->end() ? -1 : static_cast<int>(found->second);
        }
        for (std::size_t i = 0; i < frame_names.size(); ++i)
            if (frame_names[i] == name) return static_cast<int>(i);
        return -1;
    }
};

class token_fncall final : public CVelkToken {
public:
    token_fncall(std::string name, source_position place)
        : CVelkToken(KIND_FNCALL), callee_name(std::move(name)), where(place) {}
    value clone(scope_link& scope) const override;
    std::string to_string() const override;
    bool is_true() const override { return false; }

    const std::string callee_name;
    const source_position where;  // of the name
    argument_list arguments;
    name_site site;
    // Set by the resolver: the arguments have the form "if" takes (a
    // condition and one or two blocks written in the call).
    bool has_if_form = false;
    // Set by the resolver: exactly two arguments, each a literal integer or
    // a reference (what arithmetic takes without a record).
    bool has_leaf_pair = false;
};

// Whether call arguments have the form "if" takes: a condition and one or
// two blocks written in the call.
inline bool has_if_form(std::span<const node_ptr> arguments) {
    const std::size_t count = arguments.size();
    auto is_block = [](const node_ptr& node) { return node->kind_code == KIND_BODY; };
    return (count == 2 || count == 3) && is_block(arguments[1]) && (count == 2 || is_block(arguments[2]));
}

// Whether call arguments are two literal integers or references.
inline bool has_leaf_pair(std::span<const node_ptr> arguments) {
    auto is_leaf = [](const node_ptr& node) { return node->kind_code == KIND_NUM || node->kind_code == KIND_VARNAME; };
    return arguments.size() == 2 && is_leaf(arguments[0]) && is_leaf(arguments[1]);
}

class token_assign final : public CVelkToken {
public:
    token_assign(std::string name, source_position place)
        : CVelkToken(KIND_ASSIGN), target_name(std::move(name)), where(place) {}
    value clone(scope_link& scope) const override;
    std::string to_string() const override;
    // An assignment is as true as its right-hand side; one without a
    // right-hand side is false.
    bool is_true() const override;

    const std::string target_name;
    const source_position where;  // of the target's name
    node_ptr source_node;
    name_site site;
};

}  // namespace velk::core
