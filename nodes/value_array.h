// velk node model: value_array, a short array of values: in the object
// itself for up to N of them, else from the node pool, so that the memory
// limit counts it. Call frames hold their parameters in one, and built-in
// calls their evaluated arguments.
#pragma once

#include <cstddef>
#include <new>

#include "nodes/value.h"
#include "runtime/hot_path.h"
#include "runtime/node_pool.h"

namespace velk::core {

template <std::size_t N>
class value_array {
public:
    VELK_HOT_INLINE explicit value_array(std::size_t count) {
        if (count > N) [[unlikely]]
            take_from_pool(count);
    }
    VELK_HOT_INLINE ~value_array() {
        if (heap_count_) [[unlikely]]
            give_back();
    }
    value_array(const value_array&) = delete;
    value_array& operator=(const value_array&) = delete;

    value& operator[](std::size_t i) const { return data_[i]; }
    value* data() const { return data_; }

private:
    [[gnu::noinline]] void take_from_pool(std::size_t count) {
        data_ = static_cast<value*>(node_pool::allocate(count * sizeof(value)));
        for (std::size_t i = 0; i < count; ++i) new (&data_[i]) value();
        heap_count_ = count;
    }
    [[gnu::noinline]] void give_back() noexcept {
        for (std::size_t i = 0; i < heap_count_; ++i) data_[i].~value();
        node_pool::release(data_, heap_count_ * sizeof(value));
    }

    value* data_ = inline_;
    std::size_t heap_count_ = 0;  // 0 while the values are inline
    mutable value inline_[N];
};

}  // namespace velk::core
