// velk node model: value, the one-word result of evaluation and content of a
// binding. Integers, error values and built-in functions are held in the word
// itself; everything else is a pointer to a shared, immutable node of the
// parsed code or to a function value (a closure), both reference counted.
#pragma once

#include <cstdint>
#include <utility>

#include "nodes/token.h"
#include "runtime/hot_path.h"

namespace velk::core {

struct closure;

// The word is 64 bits wide on every target, so that an integer fits beside
// its tag even where pointers are 32 bits (WebAssembly).
using value_word = std::uint64_t;

enum class value_kind : std::uint8_t { nothing, integer, error, builtin, node, function };

class value {
public:
    value() = default;
    value(const value&) = delete;
    value& operator=(const value&) = delete;
    value(value&& other) noexcept : word_(std::exchange(other.word_, 0)) {}
    VELK_HOT_INLINE value& operator=(value&& other) noexcept {
        value_word old = std::exchange(word_, std::exchange(other.word_, 0));
        release(old);
        return *this;
    }
    VELK_HOT_INLINE ~value() { release(word_); }

    static value integer(std::int32_t number) {
        return value((value_word{static_cast<std::uint32_t>(number)} << 32) | tag_integer);
    }
    static value error() { return value(tag_error); }
    static value builtin(std::uint32_t id) { return value((value_word{id} << 32) | tag_builtin); }
    // A new reference to a node of the code (the node stays shared).
    static value of_node(const CVelkToken* node) {
        ++const_cast<CVelkToken*>(node)->shared_count;
        return value(reinterpret_cast<std::uintptr_t>(node));
    }
    // Takes over a closure that has just been made (its count is already 1).
    static value adopt_function(closure* function) {
        return value(value_word{reinterpret_cast<std::uintptr_t>(function)} | tag_function);
    }
    // Drops a reference to a function value taken without a value (a
    // call's frame holds one): what destroying adopt_function(function)
    // does, without testing what the word holds.
    VELK_HOT_INLINE static void drop_function(closure* function) {
        const value_word word = value_word{reinterpret_cast<std::uintptr_t>(function)} | tag_function;
        if (--counter(word)->shared_count == 0) destroy(word);
    }
    // Another reference to what this value holds (for an integer, the error
    // value or a built-in, a copy of the word). Every reference to a value
    // that is not a function takes one (clone_value); a script's references
    // copy a function value instead, and the embedding interface's values
    // share it.
    VELK_HOT_INLINE value share() const {
        if (word_ & pointer_tags) return value(word_);  // not a pointer
        ++counter(word_)->shared_count;
        return value(word_);
    }

    // The word itself, for the embedding interface's velk::value, which holds
    // the same word (interpreter/value_access.h): adopt_word takes over the
    // reference a word stands for, release_word gives this value's up
    // without dropping it.
    static value adopt_word(value_word word) { return value(word); }
    value_word release_word() { return std::exchange(word_, 0); }

    value_kind kind() const {
        switch (word_ & tag_mask) {
        case tag_node: return word_ ? value_kind::node : value_kind::nothing;
        case tag_integer: return value_kind::integer;
        case tag_function: return value_kind::function;
        case tag_builtin: return value_kind::builtin;
        default: return value_kind::error;
        }
    }
    explicit operator bool() const { return word_ != 0; }
    bool is_integer() const { return (word_ & tag_mask) == tag_integer; }
    bool is_function() const { return (word_ & tag_mask) == tag_function; }
    bool is_builtin() const { return (word_ & tag_mask) == tag_builtin; }
    bool is_node() const { return word_ != 0 && (word_ & tag_mask) == tag_node; }
    // Whether this is the built-in `id`: one compare of the word.
    bool is_builtin(std::uint32_t id) const { return word_ == ((value_word{id} << 32) | tag_builtin); }

    std::int32_t as_integer() const { return static_cast<std::int32_t>(static_cast<std::uint32_t>(word_ >> 32)); }
    std::uint32_t builtin_id() const { return static_cast<std::uint32_t>(word_ >> 32); }
    const CVelkToken* as_node() const {
        return reinterpret_cast<const CVelkToken*>(static_cast<std::uintptr_t>(word_));
    }
    closure* as_function() const { return reinterpret_cast<closure*>(static_cast<std::uintptr_t>(word_ & ~tag_mask)); }

private:
    static constexpr value_word tag_mask = 7;
    static constexpr value_word tag_node = 0, tag_integer = 1, tag_function = 2, tag_builtin = 3, tag_error = 4;
    static constexpr value_word pointer_tags = 5;  // integer, builtin, error: bit 0 or 2

    explicit value(value_word word) : word_(word) {}

    // The count of a node or closure; a closure's count is its first base.
    static counted* counter(value_word word) {
        if ((word & tag_mask) == tag_node) return reinterpret_cast<CVelkToken*>(static_cast<std::uintptr_t>(word));
        return reinterpret_cast<counted*>(static_cast<std::uintptr_t>(word & ~tag_mask));
    }
    VELK_HOT_INLINE static void release(value_word word) {
        if (!word || (word & pointer_tags)) return;
        if (--counter(word)->shared_count == 0) destroy(word);
    }
    // Deletes the node or closure whose last reference was just dropped.
    static void destroy(value_word word) noexcept;

    value_word word_ = 0;
};

}  // namespace velk::core
