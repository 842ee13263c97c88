// velk node model: the nodes that hold no other node: string and integer
// literals, variable references and parser signals.
#pragma once

#include <cstdint>
#include <string>

#include "nodes/site.h"
#include "nodes/token.h"

namespace velk::core {

class token_string final : public CVelkToken {
public:
    token_string() : CVelkToken(KIND_STRING) {}
    explicit token_string(std::string value) : CVelkToken(KIND_STRING), text(std::move(value)) {}
    value clone(scope_link& scope) const override;
    std::string to_string() const override;
    bool is_true() const override { return !text.empty(); }

    std::string text;
};

class token_num final : public CVelkToken {
public:
    explicit token_num(std::int32_t value) : CVelkToken(KIND_NUM), number(value) {}
    value clone(scope_link& scope) const override;
    std::string to_string() const override;
    bool is_true() const override { return number != 0; }

    std::int32_t number;
};

class token_varname final : public CVelkToken {
public:
    explicit token_varname(std::string name) : CVelkToken(KIND_VARNAME), var_name(std::move(name)) {}
    value clone(scope_link& scope) const override;
    std::string to_string() const override;
    bool is_true() const override { return false; }

    const std::string var_name;
    name_site site;
};

// A parser signal, or an error value that the parser left as the right-hand
// side of an assignment. Error values computed at run time are values, not
// nodes.
class token_msg final : public CVelkToken {
public:
    explicit token_msg(std::int32_t code) : CVelkToken(KIND_MSG), msg_code(code) {}
    value clone(scope_link& scope) const override;
    std::string to_string() const override { return "##INTERNAL"; }
    bool is_true() const override { return false; }

    std::int32_t msg_code;
};

inline bool is_msg(const CVelkToken& node, std::int32_t code) {
    return node.kind_code == KIND_MSG && static_cast<const token_msg&>(node).msg_code == code;
}

}  // namespace velk::core
