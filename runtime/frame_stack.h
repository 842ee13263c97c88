// velk run-time machinery: frame_stack, the evaluator's own stack of
// activation records (call frames with their parameters, blocks whose
// statements are pending, conditions and arguments being evaluated). It
// grows in the heap in chunks that never move, so a record may be pointed
// to (a call frame is a scope others hang from) for as long as it lives.
// Records are pushed and popped in strict order; each ends with a
// record_tag telling its kind, from which its owner knows its size.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/hot_path.h"

namespace velk {

// The last 8 bytes of every record. Load-bearing: aligned to 8, so that as
// the last member of a record it ends the record whatever the size of a
// pointer (the WebAssembly build has 32-bit ones), and every record's size
// is a multiple of 8.
struct alignas(8) record_tag {
    std::uint32_t progress;  // how far the record's work has gone (its owner's count)
    std::uint32_t kind;      // what the record is, for its owner to interpret
};

class frame_stack {
public:
    // The most the records of a run may take together. Reaching it stops the
    // run as a stack overflow. Load-bearing (a runaway recursion under the
    // default settings reports a stack overflow): with what each level of
    // the runaway shapes also allocates (a copy of a function value a level
    // at most, about 130 bytes), the records reach this before the default
    // memory limit is reached.
    // In the browser, where a run has 5 seconds, a smaller one (about half a
    // million levels of a simple recursion) keeps a runaway recursion that
    // prints at every level a stack overflow rather than a run out of time.
#ifdef __EMSCRIPTEN__
    static constexpr std::size_t max_bytes = std::size_t{64} << 20;
#else
    static constexpr std::size_t max_bytes = std::size_t{512} << 20;
#endif
    // The first chunk is this large, unless a single record needs more;
    // each next one is twice as large as the one before, up to
    // largest_chunk_bytes, which are whole huge pages.
    static constexpr std::size_t chunk_bytes = std::size_t{64} << 10;
    static constexpr std::size_t huge_page_bytes = std::size_t{2} << 20;
    static constexpr std::size_t largest_chunk_bytes = std::size_t{8} << 20;

    frame_stack() = default;
    frame_stack(const frame_stack&) = delete;
    frame_stack& operator=(const frame_stack&) = delete;
    ~frame_stack() { release_all(); }

    // Room for a record of `bytes` (a multiple of 8, its tag included) on
    // top, or null when the stack is at its maximum (the stack guard is then
    // tripped). The memory of a new chunk counts against the run's memory
    // budget when the budget counts stack (node_pool::stack_top).
    VELK_HOT_INLINE std::byte* push(std::size_t bytes) {
        if (bytes > static_cast<std::size_t>(end_ - top_)) [[unlikely]]
            return push_on_new_chunk(bytes);
        std::byte* record = top_;
        top_ += bytes;
        return record;
    }
    // Drops the top record, of `bytes`.
    VELK_HOT_INLINE void pop(std::size_t bytes) {
        top_ -= bytes;
        if (top_ == chunk_start_) [[unlikely]]
            leave_chunk();
    }
    // Whether a record lies below `start` (where a record begins) in the
    // chunk of the top record.
    bool has_record_below(const std::byte* start) const { return start != chunk_start_; }
    // Moves the top down by `bytes`, after the top record was moved down
    // over records of that size below it (in the same chunk).
    void lower_top(std::size_t bytes) {
        VELK_ASSERT(static_cast<std::size_t>(top_ - chunk_start_) > bytes);
        top_ -= bytes;
    }
    // The tag of the top record; the stack must not be empty.
    record_tag& top_tag() const { return *(reinterpret_cast<record_tag*>(top_) - 1); }
    std::byte* top() const { return top_; }
    bool empty() const { return !chunk_ || (top_ == chunk_start_ && !chunk_->previous); }

private:
    struct chunk {
        chunk* previous;
        std::byte* previous_top;  // the top of `previous` when this one was begun
        std::size_t size;         // of the whole chunk, this header included
        bool charged;             // counted against the budget of the run that took it
    };
    static constexpr std::size_t header_bytes = (sizeof(chunk) + 15) / 16 * 16;

    std::byte* push_on_new_chunk(std::size_t bytes);
    void leave_chunk() noexcept;
    static void* take_memory(std::size_t size);
    void free_chunk(chunk* gone) noexcept;
    void release_all() noexcept;

    chunk* chunk_ = nullptr;
    // Kept when the top moves back out of it, so that a recursion that
    // goes up and down across a chunk's edge does not allocate each time.
    chunk* spare_ = nullptr;
    std::byte* chunk_start_ = nullptr;
    std::byte* top_ = nullptr;
    std::byte* end_ = nullptr;
    std::size_t bytes_held_ = 0;  // of the chunks in use and the spare
    std::size_t next_chunk_bytes_ = chunk_bytes;
};

}  // namespace velk
