// Unit tests of the stack guard: when it trips inside an operation, the
// operation stops at once and nothing more is printed.
#include <gtest/gtest.h>

#include <sstream>

#include "builtins/builtins.h"
#include "interpreter/interpreter.h"
#include "nodes/stack_guard.h"

namespace velk {
namespace {

// A guard whose limit lies `room` bytes below the caller's stack position.
class tight_guard {
public:
    explicit tight_guard(std::size_t room)
        : guard_(static_cast<const char*>(__builtin_frame_address(0)) - room, 0) {}

private:
    stack_guard::scope guard_;
};

owned<token_body> nested_blocks(int depth) {
    auto outer = make_node<token_body>(nullptr);
    token_body* innermost = outer.get();
    for (int i = 0; i < depth; ++i) {
        auto inner = make_node<token_body>(innermost);
        token_body* next = inner.get();
        innermost->statements.push_back(std::move(inner));
        innermost = next;
    }
    return outer;
}

TEST(StackGuard, PutsPrintsNothingOfAValueTooDeepToPrint) {
    std::ostringstream printed;
    ostream_sink sink(printed);
    CVelkInterpreter interpreter(sink, sink);
    std::vector<node_ptr> arguments;
    arguments.push_back(make_node<token_string>("shallow "));
    arguments.push_back(nested_blocks(100'000));

    tight_guard guard(64 * 1024);
    node_ptr result = builtin_puts(interpreter, arguments);
    EXPECT_TRUE(stack_guard::tripped());
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(printed.str(), "");
}

TEST(StackGuard, OnceTrippedEveryEvaluationReturnsAtOnce) {
    std::ostringstream printed;
    ostream_sink sink(printed);
    CVelkInterpreter interpreter(sink, sink);
    tight_guard guard(64 * 1024);
    node_ptr value = interpreter.execute_source("f = [ ]{ puts(\"level\") f() } f()");
    EXPECT_TRUE(stack_guard::tripped());
    // The levels printed before the trip are whole lines; nothing follows the last.
    const std::string text = printed.str();
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(interpreter.evaluate(*make_node<token_num>(1), interpreter.root_scope()), nullptr);
}

TEST(StackGuard, CopyingAValueTooDeepStopsWithoutCrashing) {
    owned<token_body> deep = nested_blocks(100'000);
    tight_guard guard(64 * 1024);
    node_ptr copy = deep->clone(nullptr);
    EXPECT_TRUE(stack_guard::tripped());
}

}  // namespace
}  // namespace velk
