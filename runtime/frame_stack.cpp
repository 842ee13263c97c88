// velk run-time machinery: frame_stack's chunks.
#include "runtime/frame_stack.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <new>

#include "runtime/node_pool.h"
#include "runtime/stack_guard.h"

namespace velk {

std::byte* frame_stack::push_on_new_chunk(std::size_t bytes) {
    chunk* next = spare_;
    if (next && next->size - header_bytes >= bytes) {
        spare_ = nullptr;
    } else {
        const std::size_t size = std::max(next_chunk_bytes_, bytes + header_bytes);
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
            memory = take_memory(size);
        } catch (...) {
            if (charged) node_pool::credit(size);
            throw;
        }
        next = new (memory) chunk{nullptr, nullptr, size, charged};
        bytes_held_ += size;
        next_chunk_bytes_ = std::min(next_chunk_bytes_ * 2, largest_chunk_bytes);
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

void* frame_stack::take_memory(std::size_t size) {
    void* memory = ::operator new(size);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // The whole huge pages inside a large chunk, as the native stack has
    // them (runtime/large_stack.cpp): a deep recursion then costs a page
    // fault per 2 MiB, not per 4 KiB. (Asking the allocator for aligned
    // memory instead would take half as much address space again.)
    if (size >= largest_chunk_bytes) {
        const auto start = reinterpret_cast<std::uintptr_t>(memory);
        const std::uintptr_t first = (start + huge_page_bytes - 1) / huge_page_bytes * huge_page_bytes;
        const std::uintptr_t end = (start + size) / huge_page_bytes * huge_page_bytes;
        if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
    }
#endif
    return memory;
}

void frame_stack::free_chunk(chunk* gone) noexcept {
    const std::size_t size = gone->size;
    bytes_held_ -= size;
    if (gone->charged) node_pool::credit(size);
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
    next_chunk_bytes_ = chunk_bytes;
}

}  // namespace velk
