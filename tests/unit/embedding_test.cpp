// Unit tests of the embedding interface: captured output and diagnostics,
// the final value, state kept between runs, and the stop on stack overflow.
#include <gtest/gtest.h>

#include <memory>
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
