// Unit tests of the evaluator's frame stack: records come back in order
// across the edges of its chunks, its maximum stops the run as a stack
// overflow, and its memory counts against a budget that counts the stack.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "runtime/frame_stack.h"
#include "runtime/node_pool.h"
#include "runtime/stack_guard.h"

namespace velk {
namespace {

// Pushes a record of `bytes` whose tag holds `mark`; false at the maximum.
bool push_marked(frame_stack& stack, std::size_t bytes, std::uint32_t mark) {
    std::byte* record = stack.push(bytes);
    if (!record) return false;
    new (record + bytes - sizeof(record_tag)) record_tag{mark, 7};
    return true;
}

TEST(FrameStack, RecordsComeBackInOrderAcrossChunks) {
    frame_stack stack;
    // Sizes that do not divide a chunk, and one record larger than a chunk.
    std::vector<std::size_t> sizes;
    for (std::uint32_t i = 0; i < 20'000; ++i)
        sizes.push_back(i == 7'000 ? frame_stack::chunk_bytes * 3 : std::size_t{8} * (1 + i % 13));
    for (std::uint32_t i = 0; i < sizes.size(); ++i) ASSERT_TRUE(push_marked(stack, sizes[i], i));
    for (std::uint32_t i = static_cast<std::uint32_t>(sizes.size()); i-- > 0;) {
        ASSERT_EQ(stack.top_tag().progress, i);
        ASSERT_EQ(stack.top_tag().kind, 7u);
        stack.pop(sizes[i]);
    }
    EXPECT_TRUE(stack.empty());
    // Emptied, it works as new.
    ASSERT_TRUE(push_marked(stack, 16, 42));
    EXPECT_EQ(stack.top_tag().progress, 42u);
    stack.pop(16);
    EXPECT_TRUE(stack.empty());
}

TEST(FrameStack, ItsMaximumTripsTheGuardAsAStackOverflow) {
    const stack_guard::scope guard;
    const node_pool::budget budget(SIZE_MAX);
    frame_stack stack;
    // Records of a chunk each: their pages are never touched.
    const std::size_t record = frame_stack::largest_chunk_bytes;
    std::size_t pushed = 0;
    while (push_marked(stack, record, 0)) ++pushed;
    EXPECT_TRUE(stack_guard::tripped());
    EXPECT_FALSE(node_pool::budget::exceeded());
    EXPECT_LT(pushed * record, frame_stack::max_bytes);
    EXPECT_GT(pushed * record, frame_stack::max_bytes - 2 * record);
    for (; pushed > 0; --pushed) stack.pop(record);
    EXPECT_TRUE(stack.empty());
}

TEST(FrameStack, CountsAgainstABudgetThatCountsTheStack) {
    const stack_guard::scope guard;
    {
        // A budget smaller than the thread's stack counts the stack.
        const node_pool::budget budget(std::size_t{256} << 10);
        frame_stack stack;  // emptied before the budget ends
        ASSERT_TRUE(node_pool::stack_top != nullptr);
        const std::size_t before = node_pool::bytes_left;
        ASSERT_TRUE(push_marked(stack, 64, 1));
        EXPECT_LT(node_pool::bytes_left, before);
        stack.pop(64);
        EXPECT_EQ(node_pool::bytes_left, before);
        // Past the budget the run stops as out of memory; the memory is
        // still given.
        EXPECT_TRUE(push_marked(stack, std::size_t{2} << 20, 2));
        EXPECT_TRUE(node_pool::budget::exceeded());
        stack.pop(std::size_t{2} << 20);
    }
    {
        // One as large as the stack leaves the frame stack to its maximum.
        const node_pool::budget budget(SIZE_MAX);
        frame_stack stack;
        ASSERT_TRUE(push_marked(stack, 64, 3));
        EXPECT_EQ(node_pool::bytes_left, SIZE_MAX);
        stack.pop(64);
    }
}

}  // namespace
}  // namespace velk
