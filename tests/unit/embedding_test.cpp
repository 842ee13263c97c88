// Unit tests of the embedding interface: captured output and diagnostics,
// the final value, state kept between runs, and the stop on stack overflow.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <span>
#include <stdexcept>
#include <sstream>
#include <string_view>
#include <vector>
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
        const velk::value copy(each.item);
        EXPECT_EQ(copy.what(), each.what);
        EXPECT_EQ(copy.text(), each.text);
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

namespace {

std::string describe(const velk::value& item) {
    static const char* const kinds[] = {"nothing", "integer", "string", "error", "other"};
    return std::string(kinds[static_cast<int>(item.what())]) + " " + item.text();
}

velk::value doubled(std::span<const velk::value> arguments) {
    if (arguments.size() != 1 || !arguments[0].is_integer()) throw std::runtime_error("twice wants one integer");
    return velk::value(arguments[0].as_integer() * 2);
}

TEST_F(EmbeddingTest, AHostFunctionIsGivenItsArgumentsEvaluatedInOrder) {
    std::vector<std::string> seen;
    interpreter.define("record", [&](std::span<const velk::value> arguments) {
        for (const velk::value& argument : arguments) seen.push_back(describe(argument));
        return velk::value(static_cast<std::int32_t>(arguments.size()));
    });
    velk::run_result result = interpreter.run(
        "b = { x } f = [n]{ n } record(1, \"two\", mathadd(1, 2), puts(\"said\"), b, f, record, missing, {})");
    const std::vector<std::string> expected = {
        "integer 1", "string \"two\"", "integer 3",   "integer 1",  "other { $x; }",
        "other [ n, ]{ { $n; }}", "other ##NATIVE", "error ##INTERNAL", "nothing ",
    };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(output.str(), "said\n");
    EXPECT_EQ(diagnostics.str(), "Runtime error: Unknown variable\n");
    EXPECT_EQ(result.value_text, "9");
}

TEST_F(EmbeddingTest, AHostFunctionsFailureIsOneErrorLineAndTheErrorValueAndTheRunGoesOn) {
    struct failing {
        const char* name;
        velk::host_function function;
        const char* line;
    };
    const failing cases[] = {
        {"standard", [](auto) -> velk::value { throw std::runtime_error("bad\nthing\r\nhere"); },
         "Runtime error: bad thing  here\n"},
        {"other", [](auto) -> velk::value { throw 42; }, "Runtime error: host function failed\n"},
        {"returned", [](auto) { return velk::value::error("no good"); }, "Runtime error: no good\n"},
        {"unexplained", [](auto) { return velk::value::error(""); }, "Runtime error: host function failed\n"},
    };
    for (const failing& each : cases) {
        SCOPED_TRACE(each.name);
        output.str("");
        diagnostics.str("");
        interpreter.define(each.name, each.function);
        const std::string name = each.name;
        velk::run_result result = interpreter.run("puts(" + name + "(1)) puts(\"after\") " + name + "()");
        EXPECT_EQ(output.str(), "##INTERNAL\nafter\n");
        EXPECT_EQ(diagnostics.str(), std::string(each.line) + each.line);
        EXPECT_EQ(result.value_text, "##INTERNAL");
    }
}

// An error value a host function passes on was reported where it was made.
TEST_F(EmbeddingTest, AnErrorValuePassedThroughAHostFunctionIsNotReportedAgain) {
    interpreter.define("same", [](std::span<const velk::value> arguments) { return arguments[0]; });
    EXPECT_EQ(interpreter.run("same(missing)").value_text, "##INTERNAL");
    EXPECT_EQ(diagnostics.str(), "Runtime error: Unknown variable\n");
}

TEST_F(EmbeddingTest, AScriptCanReplaceAHostFunction) {
    int calls = 0;
    interpreter.define("twice", [&](std::span<const velk::value> arguments) {
        ++calls;
        return doubled(arguments);
    });
    EXPECT_EQ(interpreter.run("twice(2)").value_text, "4");
    EXPECT_EQ(interpreter.run("twice = 5 twice(1)").value_text, "##INTERNAL");
    EXPECT_EQ(diagnostics.str(), "Runtime error: Tried to call a non-function\n");
    // The replacement is a root binding: it stays for the next run.
    EXPECT_EQ(interpreter.run("puts(twice) twice = [n]{ mathadd(n, 1) } twice(1)").value_text, "2");
    EXPECT_EQ(output.str(), "5\n");
    EXPECT_EQ(calls, 1);
}

TEST_F(EmbeddingTest, AHostFunctionIsPassedAroundLikeABuiltin) {
    interpreter.define("twice", doubled);
    velk::run_result result = interpreter.run(
        "apply = [f, x]{ f(x) } puts(twice, \" \", if(twice, { \"true\" }, { \"false\" })) apply(twice, 21)");
    EXPECT_EQ(output.str(), "##NATIVE true\n");
    EXPECT_EQ(result.value_text, "42");
    EXPECT_EQ(diagnostics.str(), "");
}

// A function value the host is given can be kept, returned to a script (as
// a copy bound where the call runs) and read after the run.
TEST_F(EmbeddingTest, AFunctionValueGoesToTheHostAndBack) {
    std::vector<velk::value> kept;
    interpreter.define("keep", [&](std::span<const velk::value> arguments) {
        kept.assign(arguments.begin(), arguments.end());
        return arguments[0];
    });
    velk::run_result result = interpreter.run(
        "base = 10 add = [n]{ mathadd(n, base) } apply = [g]{ g(5) } puts(apply(keep(add))) apply(keep(add))");
    EXPECT_EQ(output.str(), "15\n");
    EXPECT_EQ(result.value_text, "15");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].text(), "[ n, ]{ { mathadd( $n, $base, ); }}");
}

// A host function that defines others while it runs is not moved from under
// itself. This one is small enough to live inside its std::function, and
// reads what it captured after each definition (the sanitizer builds catch
// a read of moved-from storage).
TEST_F(EmbeddingTest, AHostFunctionCanDefineMoreWhileItRuns) {
    velk::interpreter& vm = interpreter;
    const std::int32_t marker = 7;
    interpreter.define("grow", [&vm, marker](std::span<const velk::value>) {
        for (std::size_t length = 1; length <= 64; ++length) vm.define(std::string(length, 'g'), doubled);
        return velk::value(marker);
    });
    EXPECT_EQ(interpreter.run("puts(grow()) ggg(4)").value_text, "8");
    EXPECT_EQ(output.str(), "7\n");
}

}  // namespace
