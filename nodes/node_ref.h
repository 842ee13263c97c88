// velk node model: node_ref, the owner of a value bound to a variable.
// A binding is the usual single owner, but a running call holds a second
// node_ref to its function so that rebinding the name mid-call cannot free it.
#pragma once

#include "nodes/token.h"

namespace velk {

class node_ref {
public:
    node_ref() = default;
    explicit node_ref(node_ptr adopted) : node_(adopted.release()) {
        if (node_) node_->shared_owners_ = 1;
    }
    // Shares a node already held by another node_ref.
    static node_ref share(CVelkToken* bound) {
        node_ref ref;
        ref.node_ = bound;
        if (bound) ++bound->shared_owners_;
        return ref;
    }

    node_ref(const node_ref&) = delete;
    node_ref& operator=(const node_ref&) = delete;
    node_ref(node_ref&& other) noexcept : node_(std::exchange(other.node_, nullptr)) {}
    node_ref& operator=(node_ref&& other) noexcept {
        if (this != &other) {
            reset();
            node_ = std::exchange(other.node_, nullptr);
        }
        return *this;
    }
    ~node_ref() { reset(); }

    CVelkToken* get() const { return node_; }
    CVelkToken& operator*() const { return *node_; }
    CVelkToken* operator->() const { return node_; }
    explicit operator bool() const { return node_ != nullptr; }

    void reset() {
        if (CVelkToken* last = detach()) dispose_node(last);
    }
    // Lets go of the node; returns it when this was its last owner, so that
    // the caller disposes of it.
    CVelkToken* detach() {
        CVelkToken* node = std::exchange(node_, nullptr);
        if (node && --node->shared_owners_ == 0) return node;
        return nullptr;
    }

private:
    CVelkToken* node_ = nullptr;
};

}  // namespace velk
