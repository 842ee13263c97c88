// velk node model: the nodes that own no other node: string and integer
// values, variable references, built-in function values and parser signals.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "nodes/token.h"
#include "nodes/variable_table.h"

namespace velk {

class CVelkInterpreter;

class token_string final : public CVelkToken {
public:
    token_string() : CVelkToken(KIND_STRING) {}
    explicit token_string(std::string value) : CVelkToken(KIND_STRING), text(std::move(value)) {}
    node_ptr clone(token_body*) const override { return make_node<token_string>(text); }
    std::string to_string() const override { return '"' + text + '"'; }
    bool is_true() const override { return !text.empty(); }

    std::string text;
};

class token_num final : public CVelkToken {
public:
    explicit token_num(std::int32_t value) : CVelkToken(KIND_NUM), number(value) {}
    node_ptr clone(token_body*) const override { return make_node<token_num>(number); }
    std::string to_string() const override;
    bool is_true() const override { return number != 0; }

    std::int32_t number;
};

class token_varname final : public CVelkToken {
public:
    explicit token_varname(std::string name)
        : CVelkToken(KIND_VARNAME), var_name(std::move(name)), lookup_{var_name, name_key(var_name)} {}
    node_ptr clone(token_body*) const override { return make_node<token_varname>(var_name); }
    std::string to_string() const override { return '$' + var_name; }
    bool is_true() const override { return false; }

    // Nodes never move, so the view into var_name stays valid.
    const lookup_name& lookup() const { return lookup_; }

    const std::string var_name;

private:
    const lookup_name lookup_;
};

// A built-in routine: it reads the nodes it is given (it never deletes them)
// and returns a new node owned by the caller, or nothing.
using native_fn = node_ptr (*)(CVelkInterpreter& interpreter, std::span<const node_ptr> arguments);

class token_fnnative final : public CVelkToken {
public:
    token_fnnative(native_fn routine, bool evaluate_arguments)
        : CVelkToken(KIND_FNNATIVE), entry(routine), eval_args(evaluate_arguments) {}
    node_ptr clone(token_body*) const override { return make_node<token_fnnative>(entry, eval_args); }
    std::string to_string() const override { return "##NATIVE"; }
    bool is_true() const override { return true; }

    native_fn entry;
    bool eval_args;
};

class token_msg final : public CVelkToken {
public:
    explicit token_msg(std::int32_t code) : CVelkToken(KIND_MSG), msg_code(code) {}
    node_ptr clone(token_body*) const override { return make_node<token_msg>(msg_code); }
    std::string to_string() const override { return "##INTERNAL"; }
    bool is_true() const override { return false; }

    std::int32_t msg_code;
};

inline node_ptr make_error_value() { return make_node<token_msg>(MSG_ERROR); }

inline bool is_msg(const CVelkToken& node, std::int32_t code) {
    return node.kind_code == KIND_MSG && static_cast<const token_msg&>(node).msg_code == code;
}

}  // namespace velk
