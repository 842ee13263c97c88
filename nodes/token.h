// velk node model: the abstract node CVelkToken, its kind codes, the codes of
// parser signals, and node_ptr, the single owner of a node that is not bound
// to a variable.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "nodes/node_pool.h"

namespace velk {

enum token_kind : std::int32_t {
    KIND_STRING = 1,
    KIND_NUM = 2,
    KIND_VARNAME = 3,
    KIND_BODY = 4,
    KIND_FNDEF = 5,
    KIND_FNCALL = 6,
    KIND_ASSIGN = 7,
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

class CVelkToken;
class token_body;

// Deletes a node and everything it owns without recursing on the native
// stack, so that trees of any depth can be released.
void dispose_node(CVelkToken* node) noexcept;

struct node_deleter {
    void operator()(CVelkToken* node) const noexcept { dispose_node(node); }
};

template <class T>
using owned = std::unique_ptr<T, node_deleter>;
using node_ptr = owned<CVelkToken>;

template <class T, class... Args>
owned<T> make_node(Args&&... args) {
    return owned<T>(new T(std::forward<Args>(args)...));
}

class CVelkToken {
public:
    const std::int32_t kind_code;

    CVelkToken(const CVelkToken&) = delete;
    CVelkToken& operator=(const CVelkToken&) = delete;

    virtual ~CVelkToken() = default;
    // A deep copy; every block the copy creates hangs from `scope`.
    virtual node_ptr clone(token_body* scope) const = 0;
    virtual std::string to_string() const = 0;
    virtual bool is_true() const = 0;

    static void* operator new(std::size_t size) { return node_pool::allocate(size); }
    static void operator delete(void* memory, std::size_t size) noexcept { node_pool::release(memory, size); }

protected:
    explicit CVelkToken(std::int32_t kind) : kind_code(kind) {}

private:
    friend class node_ref;
    // Number of node_refs holding this node; 0 while it is owned by a node_ptr.
    std::int32_t shared_owners_ = 0;
};

}  // namespace velk
