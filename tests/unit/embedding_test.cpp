// Unit tests of the embedding interface: captured output and diagnostics,
// the final value, state kept between runs, and the stop on stack overflow.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <sstream>
#include <string_view>
#include <thread>

#include "velk/velk.h"

namespace {

class EmbeddingTest : public ::testing::Test {
protected:
    EmbeddingTest() {
        interpreter.set_output(output_sink);
        interpreter.set_diagnostics(diagnostics_sink);
    }
    std::ostringstream output, diagnostics;
    velk::ostream_sink output_sink{output}, diagnostics_sink{diagnostics};
    velk::interpreter interpreter;
};

TEST_F(EmbeddingTest, CapturesOutputDiagnosticsAndValue) {
    velk::run_result result = interpreter.run("puts(\"hi\", 1) missing mathadd(2, 3)");
    EXPECT_EQ(output.str(), "hi1\n");
    EXPECT_EQ(diagnostics.str(), "Runtime error: Unknown variable\n");
    EXPECT_EQ(result.value_text, "5");
    EXPECT_FALSE(result.stack_overflow);
}

TEST_F(EmbeddingTest, TextEndsAtTheFirstZeroByte) {
    using namespace std::string_literals;
    EXPECT_EQ(interpreter.run("1\0 2"s).value_text, "1");
}

TEST_F(EmbeddingTest, TopLevelNamesGoButReplacedBuiltinsStay) {
    interpreter.run("x = 1 puts = 2");
    EXPECT_EQ(interpreter.run("x").value_text, "##INTERNAL");
    EXPECT_EQ(interpreter.run("puts(1)").value_text, "##INTERNAL");
    EXPECT_EQ(diagnostics.str(), "Runtime error: Unknown variable\nRuntime error: Tried to call a non-function\n");
}

TEST_F(EmbeddingTest, StackOverflowStopsTheRunAndTheInterpreterStaysUsable) {
    interpreter.set_stack_reserve(std::size_t{64} << 20);
    velk::run_result stopped = interpreter.run("puts(\"before\") f = [ ]{ puts(f()) } f()");
    EXPECT_TRUE(stopped.stack_overflow);
    EXPECT_EQ(stopped.value_text, "");
    EXPECT_EQ(output.str(), "before\n");
    EXPECT_EQ(diagnostics.str(), "");

    velk::run_result next = interpreter.run("mathmul(6, 7)");
    EXPECT_FALSE(next.stack_overflow);
    EXPECT_EQ(next.value_text, "42");
}

}  // namespace

namespace {

// Values a run binds in the root scope are made on the run's own thread and
// freed on the host's; nothing may be lost or freed twice on the way.
TEST(EmbeddingThreads, ValuesMadeByARunAreFreedByTheHost) {
    std::thread host([] {
        std::ostringstream printed;
        velk::ostream_sink sink(printed);
        auto interpreter = std::make_unique<velk::interpreter>();
        interpreter->set_output(sink);
        interpreter->run("puts = { 1 2 3 } mathadd = [a]{ \"x\" }");
        EXPECT_EQ(interpreter->run("mathadd(1)").value_text, "\"x\"");
        interpreter.reset();
    });
    host.join();
}

}  // namespace

namespace {

TEST(HostValue, EachKindReportsItselfAndItsText) {
    using kind = velk::value::kind;
    struct expectation {
        velk::value item;
        kind what;
        std::int32_t integer;
        std::string_view string;
        std::string_view text;
    };
    using namespace std::string_view_literals;
    const expectation cases[] = {
        {velk::value(), kind::nothing, 0, "", ""},
        {velk::value(42), kind::integer, 42, "", "42"},
        {velk::value(INT32_MIN), kind::integer, INT32_MIN, "", "-2147483648"},
        {velk::value("hi "), kind::string, 0, "hi ", "\"hi \""},
        {velk::value(""), kind::string, 0, "", "\"\""},
        {velk::value("a\0b"sv), kind::string, 0, "a\0b"sv, "\"a\0b\""sv},
        {velk::value::error("no good"), kind::error, 0, "", "##INTERNAL"},
    };
    for (const expectation& each : cases) {
        SCOPED_TRACE(each.text);
        EXPECT_EQ(each.item.what(), each.what);
        EXPECT_EQ(each.item.is_integer(), each.what == kind::integer);
        EXPECT_EQ(each.item.is_string(), each.what == kind::string);
        EXPECT_EQ(each.item.is_error(), each.what == kind::error);
        EXPECT_EQ(each.item.as_integer(), each.integer);
        EXPECT_EQ(each.item.as_string(), each.string);
        EXPECT_EQ(each.item.text(), each.text);
    }
}

// The sanitizer builds catch a string freed while a copy still holds it.
TEST(HostValue, CopiesShareTheStringAndOutliveTheOriginal) {
    auto original = std::make_unique<velk::value>("shared text");
    velk::value copied(*original);
    velk::value assigned(7);
    assigned = *original;
    velk::value moved(std::move(copied));
    original.reset();
    const velk::value& same = assigned;
    assigned = same;
    EXPECT_EQ(assigned.as_string(), "shared text");
    EXPECT_EQ(moved.as_string(), "shared text");
    EXPECT_EQ(copied.what(), velk::value::kind::nothing);
    moved = velk::value(3);
    EXPECT_EQ(moved.as_integer(), 3);
    EXPECT_EQ(assigned.as_string(), "shared text");
}

}  // namespace
