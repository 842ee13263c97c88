// Unit tests of the embedding interface: captured output and diagnostics,
// the final value, state kept between runs, and the stop on stack overflow.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <sstream>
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
    EXPECT_TRUE(stopped.stack_overflow);
    EXPECT_EQ(stopped.stopped, velk::stop_reason::stack_overflow);
    EXPECT_EQ(stopped.value_text, "");
    EXPECT_EQ(output.str(), "before\n");
    EXPECT_EQ(diagnostics.str(), "Fatal error: stack overflow\n");
    EXPECT_EQ(stopped.diagnostics, 1u);

    velk::run_result next = interpreter.run("mathmul(6, 7)");
    EXPECT_FALSE(next.stack_overflow);
    EXPECT_EQ(next.value_text, "42");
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

// An interrupt from another thread stops a run that would not end, the fatal
// line says so, and the next run is not affected.
TEST_F(EmbeddingTest, InterruptFromAnotherThreadStopsTheRun) {
    std::thread stopper([this] {
        while (output.str().empty()) std::this_thread::yield();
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
