// velk node model: the abstract node CVelkToken, its kind codes, the codes of
// parser signals, and node_ptr, a counted reference to a node. Parsed code is
// immutable once resolved, so values share its nodes instead of copying them.
#pragma once

#include <cstdint>
#include <iterator>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "runtime/build_kind.h"
#include "runtime/node_pool.h"

namespace velk::core {

enum token_kind : std::int32_t {
    KIND_STRING = 1,
    KIND_NUM = 2,
    KIND_VARNAME = 3,
    KIND_BODY = 4,
    KIND_FNDEF = 5,
    KIND_FNCALL = 6,
    KIND_ASSIGN = 7,
    // A built-in value is a tagged value word (nodes/value.h), not a node,
    // so no node carries this code; the numbering of the others keeps it.
    KIND_FNNATIVE = 8,
    KIND_MSG = 9,
};

enum token_msg_code : std::int32_t {
    MSG_CLOSE_BRACE = 1,
    MSG_COMMA = 2,
    MSG_CLOSE_BRACKET = 3,
    MSG_CLOSE_PAREN = 4,
    MSG_ERROR = 5,
};

class value;
struct scope_link;

// The reference count shared by nodes and closures, so that a value can hold
// either without knowing which.
struct counted {
    // Changed through const references too: sharing immutable code counts.
    mutable std::uint32_t shared_count = 0;
};

class CVelkToken : public counted {
public:
    const std::int32_t kind_code;

    CVelkToken(const CVelkToken&) = delete;
    CVelkToken& operator=(const CVelkToken&) = delete;

    virtual ~CVelkToken() = default;
    // The value a copy of this node stands for; a function value made by the
    // copy hangs from `scope`. Other nodes are shared, not copied.
    virtual value clone(scope_link& scope) const = 0;
    // The text form; printing a value goes through text_of
    // (nodes/value_text.h), which every node's to_string gives too.
    virtual std::string to_string() const = 0;
    virtual bool is_true() const = 0;

    static void* operator new(std::size_t size) { return node_pool::allocate(size); }
    static void operator delete(void* memory, std::size_t size) noexcept { node_pool::release(memory, size); }

protected:
    explicit CVelkToken(std::int32_t kind) : kind_code(kind) {}
};

// Deletes a node whose last reference is gone, and every node only it held,
// without recursing on the native stack.
void dispose_node(CVelkToken* node) noexcept;

// A counted reference to a node: the edges of the tree, and the parser's
// results.
template <class T>
class owned {
public:
    owned() = default;
    owned(std::nullptr_t) {}
    // Takes the first reference to a node just made.
    static owned adopt(T* node) {
        owned ref;
        ref.node_ = node;
        if (node) node->shared_count = 1;
        return ref;
    }
    // Another reference to a node already held elsewhere.
    static owned share(const T& node) {
        owned ref;
        ref.node_ = const_cast<T*>(&node);
        ++ref.node_->shared_count;
        return ref;
    }
    owned(const owned&) = delete;
    owned& operator=(const owned&) = delete;
    owned(owned&& other) noexcept : node_(std::exchange(other.node_, nullptr)) {}
    template <class U>
    owned(owned<U>&& other) noexcept : node_(other.release()) {}
    owned& operator=(owned&& other) noexcept {
        T* old = std::exchange(node_, std::exchange(other.node_, nullptr));
        drop(old);
        return *this;
    }
    ~owned() { drop(node_); }

    T* get() const { return node_; }
    T& operator*() const { return *node_; }
    T* operator->() const { return node_; }
    explicit operator bool() const { return node_ != nullptr; }
    void reset() { drop(std::exchange(node_, nullptr)); }
    // Gives up the reference without dropping it.
    T* release() { return std::exchange(node_, nullptr); }

private:
    static void drop(T* node) {
        if (node && --node->shared_count == 0) dispose_node(node);
    }
    T* node_ = nullptr;
};

using node_ptr = owned<CVelkToken>;
// The lists of the tree (a block's statements, a call's arguments), counted
// against the memory limit with the nodes. Most hold one node, and every
// level of deeply nested text is a block or a call holding one, so one node
// is kept in the list itself: a list of up to one costs 16 bytes and no
// allocation. Only what the tree needs: appending, and reading as an array.
// `KeepsPointer`: the list also keeps a pointer to its nodes (8 bytes more),
// so that reading one is a load, with no test of where they are; a call's
// arguments, which the evaluator reads most, are such a list.
template <bool KeepsPointer>
class basic_node_list {
public:
    basic_node_list() noexcept : one_() {
        if constexpr (KeepsPointer) items_ = &one_;
    }
    basic_node_list(const basic_node_list&) = delete;
    basic_node_list& operator=(const basic_node_list&) = delete;
    ~basic_node_list() {
        if (in_place()) {
            one_.~node_ptr();
            return;
        }
        for (std::uint32_t i = 0; i < size_; ++i) many_[i].~node_ptr();
        node_pool::release(many_, capacity_ * sizeof(node_ptr));
    }

    void push_back(node_ptr&& node) {
        if (size_ == capacity_) grow();
        new (data() + size_) node_ptr(std::move(node));
        ++size_;
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    node_ptr* data() {
        if constexpr (KeepsPointer) return items_;
        return in_place() ? &one_ : many_;
    }
    const node_ptr* data() const {
        if constexpr (KeepsPointer) return items_;
        return in_place() ? &one_ : many_;
    }
    // The node of a list of one, which is always kept in place (a list
    // grows only when a second node comes), read with no test.
    const node_ptr& only() const {
        VELK_ASSERT(size_ == 1 && in_place());
        return one_;
    }
    node_ptr& operator[](std::size_t index) { return data()[index]; }
    const node_ptr& operator[](std::size_t index) const { return data()[index]; }
    node_ptr* begin() { return data(); }
    node_ptr* end() { return data() + size_; }
    const node_ptr* begin() const { return data(); }
    const node_ptr* end() const { return data() + size_; }
    std::reverse_iterator<node_ptr*> rbegin() { return std::reverse_iterator<node_ptr*>(end()); }
    std::reverse_iterator<node_ptr*> rend() { return std::reverse_iterator<node_ptr*>(begin()); }
    std::reverse_iterator<const node_ptr*> rbegin() const { return std::reverse_iterator<const node_ptr*>(end()); }
    std::reverse_iterator<const node_ptr*> rend() const { return std::reverse_iterator<const node_ptr*>(begin()); }

private:
    struct no_pointer {};

    bool in_place() const { return capacity_ == 1; }
    void grow() {
        const std::uint32_t capacity = capacity_ * 2;
        auto* moved = static_cast<node_ptr*>(node_pool::allocate(capacity * sizeof(node_ptr)));
        node_ptr* old = data();
        for (std::uint32_t i = 0; i < size_; ++i) {
            new (moved + i) node_ptr(std::move(old[i]));
            old[i].~node_ptr();
        }
        if (!in_place()) node_pool::release(many_, capacity_ * sizeof(node_ptr));
        many_ = moved;
        if constexpr (KeepsPointer) items_ = moved;
        capacity_ = capacity;
    }

    union {
        node_ptr one_;    // when capacity_ is 1
        node_ptr* many_;  // from the pool, otherwise
    };
    std::uint32_t size_ = 0;
    std::uint32_t capacity_ = 1;
    // Load-bearing (a list never moves: it is neither copied nor moved):
    // &one_ or many_.
    [[no_unique_address]] std::conditional_t<KeepsPointer, node_ptr*, no_pointer> items_;
};

// A block's statements: a block's size is what each level of nested braces
// costs.
using node_list = basic_node_list<false>;
// A call's arguments.
using argument_list = basic_node_list<true>;
static_assert(sizeof(node_list) == 16 || sizeof(void*) != 8);

template <class T, class... Args>
owned<T> make_node(Args&&... args) {
    return owned<T>::adopt(new T(std::forward<Args>(args)...));
}

}  // namespace velk::core
