// Unit tests of the node model: copying and re-parenting, variable order,
// deletion of deep trees, and what happens to blocks whose parent is deleted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interpreter/large_stack.h"
#include "nodes/composite_tokens.h"
#include "nodes/leaf_tokens.h"
#include "nodes/scope.h"

namespace velk {
namespace {

owned<token_body> block_with(token_body* parent, std::vector<node_ptr> statements) {
    auto block = make_node<token_body>(parent);
    for (auto& statement : statements) block->statements.push_back(std::move(statement));
    return block;
}

TEST(Clone, BlockCopyHangsFromGivenScopeAndNestedBlocksFromTheCopy) {
    token_body root(nullptr);
    token_body elsewhere(nullptr);
    auto outer = block_with(&root, {});
    outer->statements.push_back(make_node<token_body>(outer.get()));
    auto definition = make_node<token_fndef>();
    definition->block = make_node<token_body>(outer.get());
    outer->variables.find_or_add("f").value = node_ref(std::move(definition));

    node_ptr copy = outer->clone(&elsewhere);
    auto& copied = static_cast<token_body&>(*copy);
    EXPECT_EQ(copied.parent(), &elsewhere);
    ASSERT_EQ(copied.statements.size(), 1u);
    EXPECT_EQ(static_cast<token_body&>(*copied.statements[0]).parent(), &copied);
    auto& bound = static_cast<token_fndef&>(*copied.variables.find("f")->value);
    EXPECT_EQ(bound.block->parent(), &copied);
}

TEST(Clone, ChangingTheCopysBindingsLeavesTheOriginalAlone) {
    token_body root(nullptr);
    auto original = block_with(&root, {});
    bind_variable(*original, "x", token_num(1));
    node_ptr copy = original->clone(&root);
    bind_variable(static_cast<token_body&>(*copy), "x", token_num(2));
    EXPECT_EQ(static_cast<token_num&>(*original->variables.find("x")->value).number, 1);
}

TEST(Clone, AssignmentWithoutSourceStaysWithoutSource) {
    token_assign assignment("a");
    node_ptr copy = assignment.clone(nullptr);
    EXPECT_EQ(static_cast<token_assign&>(*copy).source_node, nullptr);
    EXPECT_EQ(copy->to_string(), "a = ");
    EXPECT_FALSE(copy->is_true());
}

TEST(VariableTable, KeepsNamesInByteOrder) {
    variable_table table;
    for (const char* name : {"b", "\xe9", "ab", "a", "B", "", "abc", "Z"}) table.find_or_add(name);
    std::vector<std::string> order;
    for (const binding& entry : table) order.push_back(entry.name);
    EXPECT_EQ(order, (std::vector<std::string>{"", "B", "Z", "a", "ab", "abc", "b", "\xe9"}));
}

TEST(VariableTable, FindsEveryNameOnceTheTableIsLarge) {
    variable_table table;
    for (int i = 0; i < 100; ++i) table.find_or_add("n" + std::to_string(i * 7 % 100));
    EXPECT_EQ(table.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_NE(table.find("n" + std::to_string(i)), nullptr) << i;
    EXPECT_EQ(table.find("n100"), nullptr);
}

TEST(Deletion, DeepTreesAreDeletedWithoutDeepRecursion) {
    auto top = make_node<token_body>(nullptr);
    token_body* innermost = top.get();
    for (int i = 0; i < 1'000'000; ++i) {
        auto inner = make_node<token_body>(innermost);
        token_body* next = inner.get();
        innermost->statements.push_back(std::move(inner));
        innermost = next;
    }
    top.reset();  // would overflow the native stack if deletion recursed
    SUCCEED();
}

TEST(Deletion, BlocksHangingFromADeletedBlockMoveToItsParent) {
    token_body root(nullptr);
    auto middle = make_node<token_body>(&root);
    token_body survivor(middle.get());
    token_body deeper(&survivor);
    bind_variable(root, "name", token_string("from root"));
    bind_variable(*middle, "hidden", token_string("gone with middle"));

    EXPECT_NE(find_variable(survivor, "hidden"), nullptr);
    middle.reset();
    EXPECT_EQ(survivor.parent(), &root);
    EXPECT_EQ(deeper.parent(), &survivor);
    EXPECT_EQ(find_variable(deeper, "hidden"), nullptr);
    EXPECT_EQ(find_variable(deeper, "name")->to_string(), "\"from root\"");
}

TEST(Deletion, AValueSharedByARunningCallOutlivesItsBinding) {
    token_body scope(nullptr);
    bind_variable(scope, "f", token_string("running"));
    node_ref running = node_ref::share(find_variable(scope, "f"));
    bind_variable(scope, "f", token_num(1));
    EXPECT_EQ(running->to_string(), "\"running\"");
    EXPECT_EQ(find_variable(scope, "f")->to_string(), "1");
}

TEST(TextForm, DeepCallsPrintInLinearTime) {
    run_on_large_stack([] {
        auto outer = make_node<token_fncall>("f");
        token_fncall* innermost = outer.get();
        for (int i = 0; i < 200'000; ++i) {
            auto inner = make_node<token_fncall>("g");
            token_fncall* next = inner.get();
            innermost->arguments.push_back(std::move(inner));
            innermost = next;
        }
        // "f( " and ")", then "g( ", ")" and the ", " after each argument.
        EXPECT_EQ(outer->to_string().size(), 4 + 200'000 * 6);
    });
}

TEST(TextForm, EveryKindOfNode) {
    token_body root(nullptr);
    auto definition = make_node<token_fndef>();
    definition->param_names = {"a", ""};
    definition->block = make_node<token_body>(&root);
    definition->block->statements.push_back(make_node<token_varname>("a"));
    EXPECT_EQ(definition->to_string(), "[ a, , ]{ { $a; }}");
    EXPECT_EQ(token_num(-2147483647 - 1).to_string(), "-2147483648");
    EXPECT_EQ(token_string("x\"y").to_string(), "\"x\"y\"");
    EXPECT_EQ(token_msg(MSG_COMMA).to_string(), "##INTERNAL");
    EXPECT_EQ(token_fnnative(nullptr, true).to_string(), "##NATIVE");
}

}  // namespace
}  // namespace velk
