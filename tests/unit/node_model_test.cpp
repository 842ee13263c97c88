// Unit tests of the node model that scripts cannot reach directly: the
// one-word value, sharing of immutable code, and deletion of deep trees on a
// small stack.
#include <gtest/gtest.h>

#include <climits>

#include "nodes/closure.h"
#include "nodes/leaf_tokens.h"
#include "nodes/value_text.h"
#include "tests/unit/small_stack.h"

namespace velk::core {
namespace {

TEST(Value, IntegersRoundTripThroughTheWord) {
    for (std::int32_t number : {0, 1, -1, 7, INT32_MAX, INT32_MIN, -2147483647}) {
        value word = value::integer(number);
        EXPECT_TRUE(word.is_integer()) << number;
        EXPECT_EQ(word.as_integer(), number);
        EXPECT_EQ(text_form(word), std::to_string(number));
        EXPECT_EQ(is_true(word), number != 0);
    }
}

TEST(Value, EveryKindHasItsTextAndTruth) {
    struct expectation {
        value item;
        value_kind kind;
        const char* text;
        bool truth;
    };
    auto string_node = make_node<token_string>("a\"b");
    expectation cases[] = {
        {value(), value_kind::nothing, "", false},
        {value::error(), value_kind::error, "##INTERNAL", false},
        {value::builtin(4), value_kind::builtin, "##NATIVE", true},
        {value::of_node(string_node.get()), value_kind::node, "\"a\"b\"", true},
    };
    for (const expectation& each : cases) {
        EXPECT_EQ(each.item.kind(), each.kind);
        EXPECT_EQ(text_form(each.item), each.text);
        EXPECT_EQ(is_true(each.item), each.truth);
    }
}

TEST(Value, ASharedNodeLivesUntilItsLastReferenceGoes) {
    auto node = make_node<token_string>("kept");
    value first = value::of_node(node.get());
    value second = first.share();
    node.reset();
    first = value();
    // The node is still held by `second`; reading it must be valid (the
    // sanitizer builds catch a use after free here).
    EXPECT_EQ(text_form(second), "\"kept\"");
}

TEST(Deletion, DeepTreesAreDeletedWithoutRecursion) {
    auto top = make_node<token_body>();
    token_body* innermost = top.get();
    for (int i = 0; i < 1'000'000; ++i) {
        auto inner = make_node<token_body>();
        token_body* next = inner.get();
        innermost->statements.push_back(std::move(inner));
        innermost = next;
    }
    // A second reference to the deepest node: once the tree is gone, only
    // this one is left, which shows that every level above it was freed.
    owned<token_body> deepest = owned<token_body>::share(*innermost);
    ASSERT_EQ(deepest->shared_count, 2u);
    on_small_stack([&] { top.reset(); });
    EXPECT_EQ(deepest->shared_count, 1u);
}

}  // namespace
}  // namespace velk::core
