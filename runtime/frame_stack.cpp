// velk run-time machinery: frame_stack's chunks.
#include "runtime/frame_stack.h"

#include <algorithm>
#include <new>

#include "runtime/node_pool.h"
#include "runtime/stack_guard.h"

namespace velk {

std::byte* frame_stack::push_on_new_chunk(std::size_t bytes) {
    chunk* next = spare_;
    if (next && next->size - header_bytes >= bytes) {
        spare_ = nullptr;
    } else {
        const std::size_t size = std::max(chunk_bytes, bytes + header_bytes);
        if (bytes_held_ + size > max_bytes) {
            stack_guard::trip();
            return nullptr;
        }
        // Load-bearing (the memory limit counts the stack in use): under a
        // limit smaller than the native reserve the records count as well.
        const bool charged = node_pool::stack_top != nullptr;
        if (charged) node_pool::charge(size);
        void* memory = nullptr;
        try {
            memory = ::operator new(size);
        } catch (...) {
            if (charged) node_pool::credit(size);
            throw;
        }
        next = new (memory) chunk{nullptr, nullptr, size, charged};
        bytes_held_ += size;
    }
    next->previous = chunk_;
    next->previous_top = top_;
    chunk_ = next;
    chunk_start_ = reinterpret_cast<std::byte*>(next) + header_bytes;
    end_ = reinterpret_cast<std::byte*>(next) + next->size;
    top_ = chunk_start_ + bytes;
    return chunk_start_;
}

void frame_stack::leave_chunk() noexcept {
    chunk* done = chunk_;
    if (!done->previous) {
        // The stack is empty: what it holds goes back, so that memory is
        // not held between runs (nor counted in the next run's budget).
        release_all();
        return;
    }
    chunk_ = done->previous;
    top_ = done->previous_top;
    chunk_start_ = reinterpret_cast<std::byte*>(chunk_) + header_bytes;
    end_ = reinterpret_cast<std::byte*>(chunk_) + chunk_->size;
    if (spare_) free_chunk(spare_);
    spare_ = done;
}

void frame_stack::free_chunk(chunk* gone) noexcept {
    bytes_held_ -= gone->size;
    if (gone->charged) node_pool::credit(gone->size);
    ::operator delete(gone);
}

void frame_stack::release_all() noexcept {
    if (spare_) free_chunk(spare_);
    spare_ = nullptr;
    while (chunk_) {
        chunk* previous = chunk_->previous;
        free_chunk(chunk_);
        chunk_ = previous;
    }
    chunk_start_ = top_ = end_ = nullptr;
}

}  // namespace velk
