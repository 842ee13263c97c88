// Unit tests of the stack guard: when it trips inside an operation, the
// operation stops at once and nothing more is printed.
#include <gtest/gtest.h>

#include <sstream>

#include "builtins/builtins.h"
#include "interpreter/interpreter.h"
#include "runtime/stack_guard.h"

namespace velk::core {
namespace {

// A guard whose limit lies `room` bytes below the caller's stack position.
class tight_guard {
public:
    explicit tight_guard(std::size_t room) : guard_(stack_guard::current_position() - room, 0) {}

private:
    stack_guard::scope guard_;
};

owned<token_body> nested_blocks(int depth) {
    auto outer = make_node<token_body>();
    token_body* innermost = outer.get();
    for (int i = 0; i < depth; ++i) {
        auto inner = make_node<token_body>();
        token_body* next = inner.get();
        innermost->statements.push_back(std::move(inner));
        innermost = next;
    }
    return outer;
}

// Printing takes no native stack per level: a value nested far deeper than
// the stack left could hold as recursion prints in full, and the guard stays
// untripped.
TEST(StackGuard, PutsPrintsAValueNestedDeeperThanTheStackLeft) {
    std::ostringstream printed;
    ostream_sink sink(printed);
    CVelkInterpreter interpreter(sink, sink);
    constexpr int depth = 100'000;
    value arguments[2];
    arguments[0] = value::of_node(make_node<token_string>("shallow ").get());
    arguments[1] = value::of_node(nested_blocks(depth).get());

    tight_guard guard(std::size_t{64} * 1024);
    native_call call{interpreter, arguments, {}, nullptr, {}};
    value result = builtin_puts(call);
    EXPECT_FALSE(stack_guard::tripped());
    ASSERT_TRUE(result.is_integer());
    EXPECT_EQ(result.as_integer(), 2);
    std::string expected = "shallow ";
    for (int i = 0; i < depth; ++i) expected += "{ ";
    expected += "{ }";
    for (int i = 0; i < depth; ++i) expected += "; }";
    expected += '\n';
    EXPECT_EQ(printed.str(), expected);
}

TEST(StackGuard, OnceTrippedEveryEvaluationReturnsAtOnce) {
    std::ostringstream printed;
    ostream_sink sink(printed);
    CVelkInterpreter interpreter(sink, sink);
    tight_guard guard(std::size_t{64} * 1024);
    value last = interpreter.execute_source("f = [ ]{ puts(\"level\") mathadd(f(), 1) } f()");
    EXPECT_TRUE(stack_guard::tripped());
    // The levels printed before the trip are whole lines; nothing follows the last.
    const std::string text = printed.str();
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    EXPECT_FALSE(interpreter.execute_source("1"));
}

}  // namespace
}  // namespace velk::core
