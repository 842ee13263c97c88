// Unit tests of scopes: lookup along the chain, binding rules for names bound
// in enclosing scopes and for empty parameter bindings, and frames of
// recursive calls.
#include <gtest/gtest.h>

#include "nodes/leaf_tokens.h"
#include "nodes/scope.h"

namespace velk {
namespace {

// A chain of three scopes: inner looks on in outer, and outer in root. The members are declared
// from the root down because each takes the address of the one before.
class ScopeTest : public ::testing::Test {
protected:
    token_body root{nullptr};
    token_body outer{&root};
    token_body inner{&outer};
};

TEST_F(ScopeTest, FindsTheNearestBinding) {
    bind_variable(outer, "x", token_num(1));
    // Written straight into the table: bind_variable would find "x" in outer and replace it there
    // instead of hiding it.
    inner.variables.find_or_add("x").value = node_ref(make_node<token_num>(2));
    EXPECT_EQ(find_variable(inner, "x")->to_string(), "2");
    EXPECT_EQ(find_variable(outer, "x")->to_string(), "1");
    EXPECT_EQ(find_variable(inner, "y"), nullptr);
}

// Binding goes to the scope that already holds the name, so inner gets no entry. The pointer
// returned is the node now stored in root.
TEST_F(ScopeTest, BindingANameBoundInTheRootReplacesIt) {
    bind_variable(root, "puts", token_num(1));
    CVelkToken* bound = bind_variable(inner, "puts", token_string("new"));
    EXPECT_EQ(inner.variables.find("puts"), nullptr);
    EXPECT_EQ(root.variables.find("puts")->value.get(), bound);
    EXPECT_EQ(bound->to_string(), "\"new\"");
}

TEST_F(ScopeTest, CopyBoundInAnEnclosingScopeHangsFromTheBindingScope) {
    bind_variable(root, "b", token_num(0));
    token_body block(nullptr);
    CVelkToken* bound = bind_variable(inner, "b", block);
    // The copy is stored in root's table, yet its parent is inner, the scope the binding was made
    // from, and neither root nor the null parent of the original.
    EXPECT_EQ(static_cast<token_body*>(bound)->parent(), &inner);
}

// An entry without a value stops the lookup, so root's 9 is not seen from inner. Binding stops
// there too, but does not fill the entry: the new value goes into inner, and outer and root stay
// as they were.
TEST_F(ScopeTest, EmptyBindingEndsTheSearchAndIsHiddenByANewOne) {
    bind_variable(root, "p", token_num(9));
    outer.variables.find_or_add("p");  // a parameter that received nothing
    EXPECT_EQ(find_variable(inner, "p"), nullptr);

    bind_variable(inner, "p", token_num(3));
    EXPECT_EQ(find_variable(inner, "p")->to_string(), "3");
    EXPECT_EQ(find_variable(outer, "p"), nullptr);
    EXPECT_FALSE(outer.variables.find("p")->value);
    EXPECT_EQ(find_variable(root, "p")->to_string(), "9");
}

TEST_F(ScopeTest, EmptyBindingInTheScopeItselfIsFilled) {
    inner.variables.find_or_add("p");
    bind_variable(inner, "p", token_num(4));
    EXPECT_EQ(find_variable(inner, "p")->to_string(), "4");
    // A second entry for "p" would make this 2.
    EXPECT_EQ(inner.variables.size(), 1u);
}

TEST(Frames, RecursiveFramesOfOneFunctionAreSkippedByLookups) {
    token_body top(nullptr);
    bind_variable(top, "f", token_num(7));
    const int signature = 0;
    // Held by pointer, so a frame keeps its address when the vector grows; the next frame points
    // to it as its parent.
    std::vector<std::unique_ptr<token_body>> frames;
    token_body* parent = &top;
    for (int depth = 0; depth < 1000; ++depth) {
        frames.push_back(std::make_unique<token_body>(parent));
        frames.back()->variables.find_or_add("n").value = node_ref(make_node<token_num>(depth));
        frames.back()->become_frame(&signature);
        parent = frames.back().get();
    }
    token_body& newest = *frames.back();
    // A lookup jumps over all 999 older frames, while parent() still leads to the caller's frame.
    EXPECT_EQ(newest.lookup_next(), &top);
    EXPECT_EQ(newest.parent(), frames[998].get());
    EXPECT_EQ(find_variable(newest, "n")->to_string(), "999");
    EXPECT_EQ(find_variable(newest, "f")->to_string(), "7");
}

TEST(Frames, AFrameOfAnotherFunctionIsNotSkipped) {
    token_body top(nullptr);
    // Both are 0: frames are told apart by the address given to become_frame, not by the value
    // there.
    const int first = 0, second = 0;
    token_body a(&top);
    a.variables.find_or_add("only_in_a").value = node_ref(make_node<token_num>(1));
    a.become_frame(&first);
    token_body b(&a);
    b.become_frame(&second);
    EXPECT_EQ(b.lookup_next(), &a);
    EXPECT_EQ(find_variable(b, "only_in_a")->to_string(), "1");
}

}  // namespace
}  // namespace velk
