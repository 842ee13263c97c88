// Unit tests of the embedding interface: captured output and diagnostics,
// the final value, state kept between runs, and the stop on stack overflow.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/unit/small_stack.h"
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
    EXPECT_EQ(result.stopped, velk::stop_reason::none);
}

TEST_F(EmbeddingTest, TextEndsAtTheFirstZeroByte) {
    using namespace std::string_literals;
    EXPECT_EQ(interpreter.run("1\0 2"s).value_text, "1");
}

TEST_F(EmbeddingTest, TopLevelNamesAndReplacedBuiltinsStayForTheNextRun) {
    interpreter.run("x = 1 puts = 2 f = [n]{ mathadd(n, x) } if(1, { inner = 3 })");
    EXPECT_EQ(interpreter.run("x").value_text, "1");
    // A function of an earlier run sees names bound after it was made.
    EXPECT_EQ(interpreter.run("x = 10 f(5)").value_text, "15");
    EXPECT_EQ(interpreter.run("puts(1)").value_text, "##INTERNAL");
    // A nested block's names are not the top block's.
    EXPECT_EQ(interpreter.run("inner").value_text, "##INTERNAL");
    EXPECT_EQ(diagnostics.str(), "Runtime error: Tried to call a non-function\nRuntime error: Unknown variable\n");
}

TEST_F(EmbeddingTest, StackOverflowStopsTheRunAndTheInterpreterStaysUsable) {
    interpreter.set_stack_reserve(std::size_t{64} << 20);
    velk::run_result stopped = interpreter.run("puts(\"before\") f = [ ]{ puts(f()) } f()");
    EXPECT_EQ(stopped.stopped, velk::stop_reason::stack_overflow);
    EXPECT_EQ(stopped.value_text, "");
    EXPECT_EQ(output.str(), "before\n");
    EXPECT_EQ(diagnostics.str(), "Fatal error: stack overflow\n");
    EXPECT_EQ(stopped.diagnostics, 1u);

    velk::run_result next = interpreter.run("mathmul(6, 7)");
    EXPECT_EQ(next.stopped, velk::stop_reason::none);
    EXPECT_EQ(next.value_text, "42");
}

// A stopped run deletes its levels' function values after it unwinds,
// outermost first: what hangs from them, here the helper each level binds
// in the script's table, is hung where it would have been had they gone as
// the levels unwound, and still finds its names.
TEST_F(EmbeddingTest, AHelperBoundByTheLevelsOfAStoppedRunStaysUsable) {
    interpreter.set_stack_reserve(std::size_t{64} << 20);
    for (const velk::stop_reason reason : {velk::stop_reason::stack_overflow, velk::stop_reason::out_of_memory}) {
        interpreter.set_memory_limit(reason == velk::stop_reason::out_of_memory ? 4 << 20 : 0);
        interpreter.run("k = 5 h = 0 f = [p]{ h = [q]{ mathadd(q, k) } p(p) }");
        EXPECT_EQ(interpreter.run("f(f)").stopped, reason);
        EXPECT_EQ(interpreter.run("h(1)").value_text, "6");
        EXPECT_EQ(interpreter.run("k = 10 h(1)").value_text, "11");
    }
}

TEST_F(EmbeddingTest, LocationsPlaceEachLineAndCountIt) {
    interpreter.set_locations(true);
    velk::run_result result = interpreter.run("puts(\"a\")\n  missing\n mathadd(\"x\") $", "t.vlk", 10);
    EXPECT_EQ(diagnostics.str(),
              "t.vlk:12:15: Syntax error: invalid CVelkToken\n"
              "t.vlk:12:15: Unknown message type\n"
              "t.vlk:11:3: Runtime error: Unknown variable\n"
              "t.vlk:12:2: Runtime warning: Math operation on non-numeric type\n");
    EXPECT_EQ(result.diagnostics, 4u);
}

TEST_F(EmbeddingTest, CheckReportsWhatIsLeftOpenWithoutRunning) {
    EXPECT_EQ(interpreter.check("puts(\"no\")\nf = [x]{ if(x, {\n", "open.vlk"), 4u);
    EXPECT_EQ(output.str(), "");
    EXPECT_EQ(diagnostics.str(),
              "open.vlk:2:16: Syntax error: unterminated block\n"
              "open.vlk:2:10: Syntax error: unterminated function call\n"
              "open.vlk:2:10: Unknown message type\n"
              "open.vlk:2:8: Syntax error: unterminated block\n");
    EXPECT_EQ(interpreter.check("a = { 1 }"), 0u);
}

TEST_F(EmbeddingTest, CheckStopsAtTheMemoryLimit) {
    interpreter.set_memory_limit(64 << 10);
    EXPECT_EQ(interpreter.check(std::string(1 << 20, '{'), "deep.vlk"), 1u);
    EXPECT_EQ(diagnostics.str(), "Fatal error: out of memory\n");
}

// An interrupt from another thread stops a run that would not end, the fatal
// line says so, and the next run is not affected.
TEST_F(EmbeddingTest, InterruptFromAnotherThreadStopsTheRun) {
    // Tells the other thread that the run has begun (reading `output` there
    // would race with the run's writes).
    struct started_sink final : velk::text_sink {
        std::atomic<bool> written{false};
        void write(std::string_view) override { written.store(true); }
    } started;
    interpreter.set_output(started);
    std::thread stopper([this, &started] {
        while (!started.written.load()) std::this_thread::yield();
        interpreter.interrupt();
    });
    // Grows no deeper than two frames, so only an interrupt ends it.
    velk::run_result stopped = interpreter.run("puts(1) f = [n]{ if(1, { f(n) }) } loop = [ ]{ f(1) } loop()");
    stopper.join();
    EXPECT_EQ(stopped.stopped, velk::stop_reason::interrupted);
    EXPECT_EQ(diagnostics.str(), "Fatal error: interrupted\n");
    EXPECT_EQ(interpreter.run("mathadd(1, 2)").value_text, "3");
}

TEST_F(EmbeddingTest, AnInterruptBetweenRunsStopsTheNextOne) {
    interpreter.interrupt();
    EXPECT_EQ(interpreter.run("puts(1)").stopped, velk::stop_reason::interrupted);
    EXPECT_EQ(output.str(), "");
    EXPECT_EQ(interpreter.run("puts(2)").stopped, velk::stop_reason::none);
    EXPECT_EQ(output.str(), "2\n");
}

TEST_F(EmbeddingTest, LimitsStopARunAndTheNextRunIsFree) {
    struct limit_case {
        const char* name;
        std::function<void(velk::interpreter&)> set;
        std::function<void(velk::interpreter&)> unset;
        velk::stop_reason reason;
        const char* line;
    };
    // Each level copies the function it passes on, so this needs far more
    // than the memory limit, and lasts far longer than the time limit.
    const char* runaway = "puts(1) f = [p, n]{ if(n, { p(p, mathsub(n, 1)) }, { 0 }) } f(f, 2000000)";
    const limit_case cases[] = {
        {"memory", [](velk::interpreter& vm) { vm.set_memory_limit(4 << 20); },
         [](velk::interpreter& vm) { vm.set_memory_limit(0); }, velk::stop_reason::out_of_memory,
         "Fatal error: out of memory\n"},
        {"time", [](velk::interpreter& vm) { vm.set_time_limit(0.05); },
         [](velk::interpreter& vm) { vm.set_time_limit(0); }, velk::stop_reason::time_limit,
         "Fatal error: time limit exceeded\n"},
    };
    for (const limit_case& c : cases) {
        SCOPED_TRACE(c.name);
        output.str("");
        diagnostics.str("");
        c.set(interpreter);
        velk::run_result stopped = interpreter.run(runaway);
        EXPECT_EQ(stopped.stopped, c.reason);
        EXPECT_EQ(output.str(), "1\n");
        EXPECT_EQ(diagnostics.str(), c.line);
        c.unset(interpreter);
        EXPECT_EQ(interpreter.run("f(f, 10)").value_text, "0");
    }
}

TEST_F(EmbeddingTest, AHostFunctionOutOfMemoryStopsTheRun) {
    interpreter.define("hungry", [](std::span<const velk::value>) -> velk::value { throw std::bad_alloc(); });
    velk::run_result stopped = interpreter.run("kept = 1 puts(\"before\") hungry() puts(\"after\")");
    EXPECT_EQ(stopped.stopped, velk::stop_reason::out_of_memory);
    EXPECT_EQ(output.str(), "before\n");
    EXPECT_EQ(diagnostics.str(), "Fatal error: out of memory\n");
    EXPECT_EQ(interpreter.run("kept").value_text, "1");
}

TEST_F(EmbeddingTest, AStackReserveTooSmallIsRaisedToAWorkingOne) {
    interpreter.set_stack_reserve(std::size_t{1} << 20);
    EXPECT_EQ(interpreter.run("puts(\"small\")").stopped, velk::stop_reason::none);
    EXPECT_EQ(output.str(), "small\n");
}

// A sink that throws stops the run; the exception reaches the caller, and
// the interpreter goes on working.
TEST(EmbeddingFaults, ASinkThatThrowsStopsTheRunAndReachesTheCaller) {
    struct failing_sink final : velk::text_sink {
        void write(std::string_view) override { throw std::runtime_error("disk on fire"); }
    };
    failing_sink failing;
    std::ostringstream kept;
    velk::ostream_sink good(kept);
    velk::interpreter interpreter;
    interpreter.set_diagnostics(good);
    interpreter.set_output(failing);
    EXPECT_THROW(
        {
            try {
                interpreter.run("x = 1 f = [n]{ if(n, { f(mathsub(n, 1)) }, { puts(n) }) } f(1000) y = 2");
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "disk on fire");
                throw;
            }
        },
        std::runtime_error);
    interpreter.set_output(good);
    EXPECT_EQ(interpreter.run("puts(x) y").value_text, "##INTERNAL");
    EXPECT_EQ(kept.str(), "1\nRuntime error: Unknown variable\n");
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
        // Reading a value as what it is not is refused, not read as 0 or "".
        if (each.what == kind::integer)
            EXPECT_EQ(each.item.as_integer(), each.integer);
        else
            EXPECT_THROW((void)each.item.as_integer(), std::invalid_argument);
        if (each.what == kind::string)
            EXPECT_EQ(each.item.as_string(), each.string);
        else
            EXPECT_THROW((void)each.item.as_string(), std::invalid_argument);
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
    // A value moved from is left empty: read on purpose after the move.
    EXPECT_EQ(copied.what(), velk::value::kind::nothing);  // NOLINT(bugprone-use-after-move)
    moved = velk::value(3);
    EXPECT_EQ(moved.as_integer(), 3);
    EXPECT_EQ(assigned.as_string(), "shared text");
}

// A function value the host keeps hangs from the root of its interpreter;
// when the interpreter goes first, the value must not keep a link to the
// deleted root (AddressSanitizer reports the use after free otherwise).
TEST(HostValue, AFunctionValueOutlivesItsInterpreter) {
    std::optional<velk::value> kept;
    {
        velk::interpreter vm;
        vm.run("f = [n]{ g = [m]{ m } g(n) }");
        kept = vm.get("f");
    }
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->text(), "[ n, ]{ { g = [ m, ]{ { $m; }}; g( $n, ); }}");
    kept.reset();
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
        "integer 1",      "string \"two\"",   "integer 3", "integer 1", "other { $x; }", "other [ n, ]{ { $n; }}",
        "other ##NATIVE", "error ##INTERNAL", "nothing ",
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
        std::string source = "puts(";
        source.append(name).append("(1)) puts(\"after\") ").append(name).append("()");
        velk::run_result result = interpreter.run(source);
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

// A host function's result is copied to hang from the block that called
// it, so a call of `f` can leave a copy behind that looks `n` up through
// f's block: `f`'s first call, which `relay` calls again, keeps its frame
// (n = 7) although it calls `relay` last.
TEST_F(EmbeddingTest, ACopyAHostFunctionReturnsSeesTheFrameOfItsCaller) {
    interpreter.define("same", [](std::span<const velk::value> arguments) { return arguments[0]; });
    velk::run_result result = interpreter.run(
        "show = [ ]{ n } run = [p]{ p() } f = [n]{ if(n, { relay() }, { same(show) }) } relay = [ ]{ run(f(0)) } "
        "f(7)");
    EXPECT_EQ(diagnostics.str(), "");
    EXPECT_EQ(result.value_text, "7");
}

// A host function that defines others while it runs is not moved from under
// itself. This one is small enough to live inside its std::function, and
// reads what it captured after each definition (the sanitizer builds catch
// a read of moved-from storage).
TEST_F(EmbeddingTest, AHostFunctionCanDefineMoreWhileItRuns) {
    velk::interpreter& vm = interpreter;
    std::int32_t marker = 7;
    interpreter.define("grow", [&vm, marker](std::span<const velk::value>) {
        for (std::size_t length = 1; length <= 64; ++length) vm.define(std::string(length, 'g'), doubled);
        return velk::value(marker);
    });
    EXPECT_EQ(interpreter.run("puts(grow()) ggg(4)").value_text, "8");
    EXPECT_EQ(output.str(), "7\n");
}

}  // namespace

namespace {

TEST_F(EmbeddingTest, HostValuesAreBoundInTheRootScope) {
    struct binding {
        const char* name;
        velk::value bound;
        std::string printed;
    };
    const binding cases[] = {
        {"number", velk::value(42), "42"},
        {"negative", velk::value(-5), "-5"},
        {"greeting", velk::value("hi "), "hi "},
        {"empty", velk::value(""), ""},
    };
    for (const binding& each : cases) {
        SCOPED_TRACE(each.name);
        interpreter.set(each.name, each.bound);
        output.str("");
        interpreter.run(std::string("puts(") + each.name + ")");
        EXPECT_EQ(output.str(), each.printed + "\n");
        const std::optional<velk::value> read = interpreter.get(each.name);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->what(), each.bound.what());
        EXPECT_EQ(read->text(), each.bound.text());
    }
    EXPECT_EQ(diagnostics.str(), "");
}

TEST_F(EmbeddingTest, GetGivesNoValueForANameNotBound) {
    EXPECT_FALSE(interpreter.get("nothing_here"));
    // Seen by a run, but never bound.
    interpreter.run("puts(unseen)");
    EXPECT_FALSE(interpreter.get("unseen"));
    interpreter.set("gone", velk::value(1));
    interpreter.set("gone", velk::value());
    EXPECT_FALSE(interpreter.get("gone"));
    ASSERT_TRUE(interpreter.get("puts"));
    EXPECT_EQ(interpreter.get("puts")->text(), "##NATIVE");
}

// What is bound in the root, whoever bound it, and nothing that is only
// seen, bound in a nested block, or unbound again.
TEST_F(EmbeddingTest, BoundNamesAreTheRootsBindings) {
    const std::vector<std::string> builtins = {"if", "mathadd", "mathmul", "mathsub", "puts"};
    EXPECT_EQ(interpreter.bound_names(), builtins);
    interpreter.run("zeta = 1 alpha = [n]{ inner = n } alpha(2) puts(unseen) if(1, { nested = 3 })");
    interpreter.define("host", [](std::span<const velk::value>) { return velk::value(); });
    interpreter.set("gone", velk::value(1));
    interpreter.set("gone", velk::value());
    const std::vector<std::string> all = {"alpha", "host", "if", "mathadd", "mathmul", "mathsub", "puts", "zeta"};
    EXPECT_EQ(interpreter.bound_names(), all);
}

// A host keeps what one run computed (here through a host function that
// binds it while the run goes on) and gives it to the next.
TEST_F(EmbeddingTest, ValuesSurviveAcrossRuns) {
    velk::interpreter& vm = interpreter;
    std::optional<velk::value> kept;
    interpreter.define("remember", [&vm](std::span<const velk::value> arguments) {
        vm.set("saved", arguments[0]);
        return velk::value();
    });
    interpreter.define("keep", [&kept](std::span<const velk::value> arguments) {
        kept = arguments[0];
        return velk::value();
    });
    interpreter.run("remember(mathmul(6, 7)) square = [n]{ mathmul(n, n) } keep(square)");
    ASSERT_TRUE(kept);
    interpreter.set("square", *kept);
    kept.reset();
    EXPECT_EQ(interpreter.run("puts(saved) square(9)").value_text, "81");
    EXPECT_EQ(output.str(), "42\n");
    EXPECT_EQ(diagnostics.str(), "");
}

TEST_F(EmbeddingTest, NamesARunBindsAtItsTopLevelAreReadAfterIt) {
    interpreter.run("n = 5 s = \"text\"");
    ASSERT_TRUE(interpreter.get("n"));
    EXPECT_EQ(interpreter.get("n")->as_integer(), 5);
    ASSERT_TRUE(interpreter.get("s"));
    EXPECT_EQ(interpreter.get("s")->as_string(), "text");
}

// The function that calls the host function is the binding it replaces:
// the running function lives until its call ends.
TEST_F(EmbeddingTest, AHostFunctionCanRebindTheFunctionThatCallsIt) {
    velk::interpreter& vm = interpreter;
    interpreter.define("rebind", [&vm](std::span<const velk::value> arguments) {
        vm.set("worker", arguments[0]);
        return velk::value();
    });
    interpreter.set("worker", velk::value(0));
    EXPECT_EQ(interpreter
                  .run("worker = [ ]{ local = [ ]{ \"replacement\" } rebind(local) puts(\"still running\") local() } "
                       "worker()")
                  .value_text,
              "\"replacement\"");
    EXPECT_EQ(interpreter.run("worker()").value_text, "\"replacement\"");
    EXPECT_EQ(output.str(), "still running\n");
}

TEST_F(EmbeddingTest, ARunFromAHostFunctionOfTheSameInterpreterIsRefused) {
    velk::interpreter& vm = interpreter;
    velk::interpreter other;
    interpreter.define("again", [&vm](std::span<const velk::value>) {
        vm.run("puts(\"inner\")");
        return velk::value(1);
    });
    interpreter.define("elsewhere", [&other](std::span<const velk::value>) {
        return velk::value(other.run("mathmul(6, 7)").value_text);
    });
    // A check would reset the run's count of diagnostics and their place.
    interpreter.define("checker", [&vm](std::span<const velk::value>) { return velk::value(int(vm.check("x"))); });
    interpreter.run("again() checker() puts(elsewhere()) puts(\"after\")");
    EXPECT_EQ(diagnostics.str(),
              "Runtime error: velk::interpreter::run: called during a run of the same interpreter\n"
              "Runtime error: velk::interpreter::check: called during a run of the same interpreter\n");
    EXPECT_EQ(output.str(), "42\nafter\n");
    EXPECT_EQ(interpreter.run("mathadd(1, 2)").value_text, "3");
}

// A host function of a run that a host function of another interpreter
// started runs on a thread of its own, which acts for the outer run's (that
// one waits for it): its calls on the outer interpreter are the outer run's.
TEST_F(EmbeddingTest, AHostFunctionOfANestedRunMayCallTheOuterInterpreter) {
    velk::interpreter& vm = interpreter;
    velk::interpreter other;
    other.define("back", [&vm](std::span<const velk::value>) {
        vm.set("given", velk::value(42));
        return *vm.get("given");
    });
    interpreter.define("nested",
                       [&other](std::span<const velk::value>) { return velk::value(other.run("back()").value_text); });
    EXPECT_EQ(interpreter.run("puts(nested()) given").value_text, "42");
    EXPECT_EQ(output.str(), "42\n");
    EXPECT_EQ(diagnostics.str(), "");
}

// A name of letters only, different for each number.
std::string level_name(int level) {
    std::string name;
    do {
        name.insert(name.begin(), static_cast<char>('a' + level % 26));
        level /= 26;
    } while (level);
    return "n" + name;
}

// Copying and printing take no native stack per level of the value: on a
// host thread whose stack could not hold a recursion as deep as the tables
// nest, get, set and text give what they give on any thread.
TEST_F(EmbeddingTest, DeepValuesAreCopiedAndPrintedOnASmallHostStack) {
    constexpr int depth = 5'000;
    velk::value kept;
    interpreter.define("keep", [&kept](std::span<const velk::value> arguments) {
        kept = arguments[0];
        return velk::value();
    });
    interpreter.set("deep", velk::value(0));
    interpreter.set("shallow", velk::value(0));
    // Each level binds a function of its own in its table and calls it, so
    // the tables nest `depth` deep.
    std::string opening, closing;
    for (int level = 1; level <= depth; ++level) {
        opening += level_name(level) + " = [ ]{ ";
        closing.insert(0, " } " + level_name(level) + "()");
    }
    interpreter.run("shallow = [n]{ n } deep = [ ]{ " + opening + "1" + closing + " } deep() keep(deep)");
    ASSERT_EQ(diagnostics.str(), "");
    const std::string text = kept.text();
    ASSERT_EQ(text.rfind("[ ]{ { " + level_name(1) + " = [ ]{ { ", 0), 0u);
    velk::interpreter& vm = interpreter;
    on_small_stack([&] {
        EXPECT_EQ(kept.text(), text);
        const std::optional<velk::value> deep = vm.get("deep");
        ASSERT_TRUE(deep);
        EXPECT_EQ(deep->text(), text);
        vm.set("copy", kept);
        const std::optional<velk::value> copy = vm.get("copy");
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->text(), text);
    });
    // The copy set on the small stack runs as the original does.
    EXPECT_EQ(interpreter.run("copy()").value_text, "1");
}

}  // namespace

namespace {

// Values may change threads between runs: made on one, bound and run on
// another, dropped on a third (node memory is pooled per thread).
TEST(EmbeddingThreads, HostValuesMayChangeThreadsBetweenRuns) {
    std::optional<velk::value> greeting;
    std::thread([&] { greeting.emplace("made elsewhere"); }).join();
    std::ostringstream printed;
    velk::ostream_sink sink(printed);
    auto vm = std::make_unique<velk::interpreter>();
    vm->set_output(sink);
    std::optional<velk::value> kept;
    vm->define("keep", [&kept](std::span<const velk::value> arguments) {
        kept = arguments[0];
        return velk::value();
    });
    vm->set("greeting", *greeting);
    vm->run("puts(greeting) same = [n]{ n } keep(same)");
    std::thread([&] {
        greeting.reset();
        kept.reset();
        vm.reset();
    }).join();
    EXPECT_EQ(printed.str(), "made elsewhere\n");
}

}  // namespace

namespace {

// A function value, a script's or a host's, belongs to the interpreter it
// came from. Another one refuses it, by set or as a host function's result,
// and also once its interpreter is gone: before, the first interpreter's
// symbols indexed the second's tables (AddressSanitizer: heap-buffer-overflow
// and use after free), and a host function's id called another function.
TEST(EmbeddingValues, AFunctionOfAnotherInterpreterIsRefused) {
    struct crossing {
        const char* name;
        const char* taken;  // the name in the first interpreter's root
        bool first_gone;    // the first interpreter is destroyed before the second sees it
        const char* value_at_home;
    };
    const crossing cases[] = {
        {"script function", "f", false, "42"},
        {"host function", "twice", false, "82"},
        {"given to a host function", "kept", false, "42"},
        {"script function, its interpreter gone", "f", true, ""},
        {"host function, its interpreter gone", "twice", true, ""},
    };
    for (const crossing& each : cases) {
        SCOPED_TRACE(each.name);
        std::ostringstream diagnostics;
        velk::ostream_sink diagnostics_sink(diagnostics);
        auto first = std::make_unique<velk::interpreter>();
        first->set_diagnostics(diagnostics_sink);
        first->define("twice", doubled);
        std::optional<velk::value> kept;
        first->define("keep", [&kept](std::span<const velk::value> arguments) {
            kept = arguments[0];
            return velk::value();
        });
        first->run("f = [n]{ mathadd(n, 1) } keep(f)");
        ASSERT_TRUE(kept);
        first->set("kept", *kept);
        const std::optional<velk::value> taken = first->get(each.taken);
        ASSERT_TRUE(taken);
        if (each.first_gone) {
            first.reset();
        } else {
            // At home it is still fine.
            first->set("back", *taken);
            EXPECT_EQ(first->run("back(41)").value_text, each.value_at_home);
            EXPECT_EQ(first->call(*taken, {41}).value_text, each.value_at_home);
        }

        velk::interpreter second;
        second.set_diagnostics(diagnostics_sink);
        second.define("hand", [&taken](std::span<const velk::value>) { return *taken; });
        try {
            second.set("g", *taken);
            ADD_FAILURE() << "set took a function of another interpreter";
        } catch (const std::invalid_argument& refused) {
            EXPECT_STREQ(refused.what(), "velk::interpreter::set: a function of another interpreter");
        }
        EXPECT_FALSE(second.get("g"));
        // Neither called nor given to a call.
        EXPECT_THROW(second.call(*taken, {41}), std::invalid_argument);
        EXPECT_THROW(second.call(*second.get("puts"), {*taken}), std::invalid_argument);
        diagnostics.str("");
        const velk::run_result handed = second.run("apply = [g]{ g(41) } apply(hand())");
        EXPECT_EQ(diagnostics.str(),
                  "Runtime error: host function returned a function of another interpreter\n"
                  "Runtime error: Tried to call a non-function\n");
        EXPECT_EQ(handed.value_text, "##INTERNAL");
        EXPECT_EQ(second.run("f = [n]{ mathsub(n, 1) } f(43)").value_text, "42");
    }
}

// What belongs to no interpreter goes to any: the built-ins' values, code,
// strings and integers.
TEST(EmbeddingValues, ValuesOfNoInterpreterGoToAny) {
    std::optional<velk::interpreter> first(std::in_place);
    first->run("block = { puts(1) } call = mathadd(1, 2) text = \"t\" number = 7");
    const char* const names[] = {"mathadd", "puts", "block", "call", "text", "number"};
    std::vector<velk::value> taken;
    for (const char* name : names) taken.push_back(*first->get(name));
    first.reset();
    std::ostringstream output;
    velk::ostream_sink output_sink(output);
    velk::interpreter second;
    second.set_output(output_sink);
    for (std::size_t i = 0; i < taken.size(); ++i) second.set(std::string("x") + names[i], taken[i]);
    EXPECT_EQ(second.run("xputs(xmathadd(xnumber, 1), xtext, xblock, xcall)").value_text, "4");
    EXPECT_EQ(output.str(), "8t{ puts( 1, ); }mathadd( 1, 2, )\n");
}

// A time limit is never reached sooner than it says, however large: before,
// one past what the clock can hold stopped every run at once (and
// 9223372036 overflowed in <chrono>). NaN and negative limits are refused
// and leave the limit as it was.
TEST_F(EmbeddingTest, ATimeLimitTooLargeForTheClockIsNone) {
    const char* counting = "f = [n]{ if(n, { f(mathsub(n, 1)) }, { \"end\" }) } f(1000)";
    constexpr double infinity = std::numeric_limits<double>::infinity();
    const double unreachable[] = {1e10, 9223372036.0, 1e300, infinity, 0};
    for (const double seconds : unreachable) {
        SCOPED_TRACE(seconds);
        interpreter.set_time_limit(seconds);
        const velk::run_result result = interpreter.run(counting);
        EXPECT_EQ(result.stopped, velk::stop_reason::none);
        EXPECT_EQ(result.value_text, "\"end\"");
    }
    EXPECT_EQ(diagnostics.str(), "");
    interpreter.set_time_limit(0.05);
    const double refused[] = {std::numeric_limits<double>::quiet_NaN(), -1, -infinity, -1e-300};
    for (const double seconds : refused) {
        SCOPED_TRACE(seconds);
        EXPECT_THROW(interpreter.set_time_limit(seconds), std::invalid_argument);
    }
    EXPECT_EQ(interpreter.run("f = [n]{ if(1, { f(n) }) } f(1)").stopped, velk::stop_reason::time_limit);
}

// No line number wraps: a first line so large that a later line of the text
// would pass UINT32_MAX is refused (before, line 2 of the text showed as 0).
TEST_F(EmbeddingTest, LineNumbersNeverWrap) {
    interpreter.set_locations(true);
    struct numbering {
        std::uint32_t first_line;
        const char* text;
        const char* diagnostics;  // null: refused
    };
    const numbering cases[] = {
        {UINT32_MAX, "missing", "t:4294967295:1: Runtime error: Unknown variable\n"},
        {UINT32_MAX - 1, "1\nmissing", "t:4294967295:1: Runtime error: Unknown variable\n"},
        {0, "missing", "t:1:1: Runtime error: Unknown variable\n"},
        {UINT32_MAX, "1\nmissing", nullptr},
        {UINT32_MAX - 1, "1\n\nmissing", nullptr},
        {UINT32_MAX, "missing\n", nullptr},
    };
    for (const numbering& each : cases) {
        SCOPED_TRACE(testing::Message() << each.first_line << " " << each.text);
        diagnostics.str("");
        if (each.diagnostics) {
            interpreter.run(each.text, "t", each.first_line);
            EXPECT_EQ(diagnostics.str(), each.diagnostics);
        } else {
            EXPECT_THROW(interpreter.run(each.text, "t", each.first_line), std::invalid_argument);
            EXPECT_THROW(interpreter.check(each.text, "t", each.first_line), std::invalid_argument);
            EXPECT_EQ(diagnostics.str(), "");
        }
    }
    EXPECT_EQ(interpreter.run("mathadd(1, 2)").value_text, "3");
}

// The limits may be set from any thread at any time (run this once under
// ThreadSanitizer: no report). The run in progress keeps the limits it
// started with; the next run takes the new ones.
TEST_F(EmbeddingTest, LimitsMayBeSetFromAnotherThreadDuringARun) {
    std::atomic<bool> running{false}, ended{false};
    std::atomic<int> settings{0};
    interpreter.define("hold", [&](std::span<const velk::value>) {
        running.store(true);
        while (settings.load() < 1000) std::this_thread::yield();
        return velk::value(1);
    });
    // Before the run reaches hold(), the limits it starts with stay as they
    // are (each call races with the run reading them); once it has, they
    // become ones the run would not survive.
    std::thread setter([&] {
        while (!ended.load()) {
            const bool during = running.load();
            interpreter.set_memory_limit(during ? 64 << 10 : velk::interpreter::default_memory_limit);
            interpreter.set_time_limit(during ? 1e-3 : 0);
            if (during) settings.fetch_add(1);
        }
    });
    // Under either limit set meanwhile, this would stop.
    const velk::run_result held =
        interpreter.run("hold() f = [p, n]{ if(n, { p(p, mathsub(n, 1)) }, { \"end\" }) } f(f, 20000)");
    ended.store(true);
    setter.join();
    EXPECT_EQ(held.stopped, velk::stop_reason::none);
    EXPECT_EQ(held.value_text, "\"end\"");
    EXPECT_EQ(diagnostics.str(), "");
    // The time limit the other thread set is the next run's.
    interpreter.set_memory_limit(0);
    EXPECT_EQ(interpreter.run("g = [n]{ if(1, { g(n) }) } g(1)").stopped, velk::stop_reason::time_limit);
}

}  // namespace
