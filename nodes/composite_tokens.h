// velk node model: the nodes that own other nodes, besides blocks: function
// definitions (own their block), calls (own their arguments) and assignments
// (own their right-hand side, which may be absent).
#pragma once

#include <string>
#include <vector>

#include "nodes/token_body.h"

namespace velk {

class token_fndef final : public CVelkToken {
public:
    token_fndef() : CVelkToken(KIND_FNDEF) {}
    node_ptr clone(token_body* scope) const override;
    std::string to_string() const override;
    bool is_true() const override { return true; }
    void append_text(std::string& out) const;

    std::vector<std::string> param_names;
    owned<token_body> block;
};

class token_fncall final : public CVelkToken {
public:
    explicit token_fncall(std::string name)
        : CVelkToken(KIND_FNCALL), callee_name(std::move(name)), lookup_{callee_name, name_key(callee_name)} {}
    node_ptr clone(token_body* scope) const override;
    std::string to_string() const override;
    bool is_true() const override { return false; }
    void append_text(std::string& out) const;

    // Nodes never move, so the view into callee_name stays valid.
    const lookup_name& lookup() const { return lookup_; }

    const std::string callee_name;
    std::vector<node_ptr> arguments;

private:
    const lookup_name lookup_;
};

class token_assign final : public CVelkToken {
public:
    token_assign() : CVelkToken(KIND_ASSIGN) {}
    explicit token_assign(std::string name) : CVelkToken(KIND_ASSIGN), target_name(std::move(name)) {}
    node_ptr clone(token_body* scope) const override;
    std::string to_string() const override;
    // An assignment is as true as its right-hand side; one without a
    // right-hand side is false.
    bool is_true() const override;
    void append_text(std::string& out) const;

    std::string target_name;
    node_ptr source_node;
};

}  // namespace velk
