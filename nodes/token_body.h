// velk node model: token_body, a block of statements that is also a scope.
// A block keeps a list of the blocks that hang from it; when it is deleted
// they are hung from its own parent, so no parent link ever dangles and a
// lookup that would have passed through the deleted scope goes on outward.
#pragma once

#include <string>
#include <vector>

#include "nodes/token.h"
#include "nodes/variable_table.h"

namespace velk {

class token_body final : public CVelkToken {
public:
    explicit token_body(token_body* parent);
    ~token_body() override;

    node_ptr clone(token_body* scope) const override;
    std::string to_string() const override;
    bool is_true() const override { return !statements.empty(); }

    owned<token_body> clone_body(token_body* scope) const;
    void append_text(std::string& out) const;

    token_body* parent() const { return parent_; }
    void set_parent(token_body* parent);

    // Marks this block as a call frame of the function whose parameter list
    // is `signature`. Consecutive frames of one function bind the same names,
    // so a lookup that misses the newest can pass over the older ones.
    void become_frame(const void* signature);
    // The next scope a lookup visits after this one.
    token_body* lookup_next() const { return run_head_ ? run_head_->parent_ : parent_; }

    std::vector<node_ptr> statements;
    variable_table variables;

private:
    void link_to(token_body* parent);
    void unlink();

    token_body* parent_ = nullptr;
    token_body* first_child_ = nullptr;
    token_body* next_sibling_ = nullptr;
    token_body* prev_sibling_ = nullptr;
    const void* frame_signature_ = nullptr;
    token_body* run_head_ = nullptr;  // oldest frame of this run of frames
};

}  // namespace velk
