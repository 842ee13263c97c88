// Unit tests of the interactive session's inputs: which lines make an
// input, what is shown after each, and the line numbers diagnostics give
// when one interpreter runs input after input.
#include <gtest/gtest.h>

#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/input_session.h"
#include "velk/velk.h"

namespace velk {
namespace {

// A line of the session, or nothing for a Ctrl-C that abandons the input.
using session_step = std::optional<std::string>;

// The steps of one session and the whole text expected in three separate sinks after finish(), so
// a value shown is told apart from text a script printed.
struct session_case {
    const char* name;
    std::vector<session_step> steps;
    std::string values;       // what the session shows
    std::string output;       // what the inputs print
    std::string diagnostics;  // with locations on
};

const session_case session_cases[] = {
    {"names stay bound",
     {"x = 4", "f = [n]{ mathmul(n, x) }", "x = 5", "f(2)"},
     "4\n[ n, ]{ { mathmul( $n, $x, ); }}\n5\n10\n",
     "",
     ""},
    {"an input over lines", {"puts(", "  1,", "  2)"}, "2\n", "12\n", ""},
    {"blank lines are skipped", {"", "  \t", "\r", "7"}, "7\n", "", ""},
    {"blank lines inside an input are kept", {"puts(\"a", "", "b\")"}, "1\n", "a\n\nb\n", ""},
    {"line numbers go on across inputs",
     {"x = 1", "", "puts(", "  missing)", "mathsub(1)"},
     "1\n1\n##INTERNAL\n",
     "##INTERNAL\n",
     "<stdin>:4:3: Runtime error: Unknown variable\n"
     "<stdin>:5:1: Runtime error: called mathsub() with invalid arguments\n"},
    {"an abandoned input's lines count",
     {"puts(", "  1,", std::nullopt, "missing"},
     "##INTERNAL\n",
     "",
     "<stdin>:3:1: Runtime error: Unknown variable\n"},
    {"an input left open runs at the end",
     {"{ puts(\"end\")", "  missing"},
     "##INTERNAL\n",
     "end\n",
     "<stdin>:2:3: Runtime error: Unknown variable\n"},
    {"a syntax error does not end the session",
     {"1 $ 2", "3"},
     "2\n3\n",
     "",
     "<stdin>:1:3: Syntax error: invalid CVelkToken\n<stdin>:1:3: Unknown message type\n"},
};

// One interpreter serves the whole session, so names bound by one input are there for the next.
class InputSessionTest : public ::testing::TestWithParam<session_case> {
protected:
    InputSessionTest() {
        vm.set_output(output_sink);
        vm.set_diagnostics(diagnostics_sink);
        vm.set_locations(true);
    }
    // Declaration order matters: members are built from top to bottom and destroyed in reverse.
    // The sinks need their streams, the interpreter is given two of the sinks, and the session
    // calls the interpreter.
    std::ostringstream values, output, diagnostics;
    ostream_sink values_sink{values}, output_sink{output}, diagnostics_sink{diagnostics};
    interpreter vm;
    // The session reaches the interpreter only through this callback. It passes the line its input
    // starts on, which the interpreter uses for the locations in diagnostics.
    input_session session{[this](std::string_view source, std::string_view name, std::uint32_t first_line) {
                              return vm.run(source, name, first_line);
                          },
                          values_sink};
};

TEST_P(InputSessionTest, RunsEachCompleteInput) {
    for (const session_step& step : GetParam().steps) {
        if (step)
            session.take_line(*step);
        else
            session.abandon_input();
    }
    // An input still open has not run yet; finish() runs it, so the sinks can be compared only
    // after this call.
    session.finish();
    EXPECT_EQ(values.str(), GetParam().values);
    EXPECT_EQ(output.str(), GetParam().output);
    EXPECT_EQ(diagnostics.str(), GetParam().diagnostics);
}

INSTANTIATE_TEST_SUITE_P(Cases, InputSessionTest, ::testing::ValuesIn(session_cases),
                         [](const ::testing::TestParamInfo<session_case>& info) {
                             // A case name here also holds an apostrophe, which a test name may
                             // not contain either.
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (c == ' ' || c == '\'') c = '_';
                             return name;
                         });

TEST_F(InputSessionTest, TellsWhetherAnInputIsOpen) {
    EXPECT_FALSE(session.is_inside_input());
    session.take_line("   ");
    EXPECT_FALSE(session.is_inside_input());
    session.take_line("f = [n]{");
    EXPECT_TRUE(session.is_inside_input());
    session.abandon_input();
    EXPECT_FALSE(session.is_inside_input());
    // The "}" here is inside a string, so both the string and the block stay open. The next line's
    // quote ends the string, and only then does its brace close the block.
    session.take_line("{ \"}");
    EXPECT_TRUE(session.is_inside_input());
    session.take_line("\" }");
    EXPECT_FALSE(session.is_inside_input());
}

TEST_F(InputSessionTest, AScriptRunsUnderItsOwnNameAndLeavesTheNumberingAlone) {
    session.run_script("puts(\"script\")\nhelper = [n]{ mathadd(n, 1) }\nmissing", "script.vlk");
    session.take_line("helper(1)");
    session.take_line("missing");
    session.finish();
    EXPECT_EQ(output.str(), "script\n");
    EXPECT_EQ(values.str(), "##INTERNAL\n2\n##INTERNAL\n");
    EXPECT_EQ(diagnostics.str(),
              "script.vlk:3:1: Runtime error: Unknown variable\n"
              "<stdin>:2:1: Runtime error: Unknown variable\n");
}

// A stub takes the interpreter's place, so that a run can be reported as interrupted on demand.
// The session must then write nothing, not even an empty line.
TEST(InputSession, AStoppedRunShowsNoValue) {
    std::ostringstream values;
    ostream_sink values_sink{values};
    std::vector<std::string> sources;
    input_session session(
        [&](std::string_view source, std::string_view, std::uint32_t) {
            // Copied, because the view need not outlive the call.
            sources.emplace_back(source);
            run_result result;
            result.value_text = "shown";
            if (source.find("stop") != std::string_view::npos) {
                result.stopped = stop_reason::interrupted;
                result.value_text.clear();
            }
            return result;
        },
        values_sink);
    session.take_line("stop");
    session.take_line("go");
    session.finish();
    EXPECT_EQ(values.str(), "shown\n");
    EXPECT_EQ(sources, (std::vector<std::string>{"stop\n", "go\n"}));
}

// The bound counts every byte of the open input, line feeds included: the
// line that would pass it is refused whole, and the input goes on without it.
TEST(InputSession, ALinePastTheInputsBoundIsRefused) {
    std::ostringstream values;
    ostream_sink values_sink{values};
    std::vector<std::string> sources;
    input_session session(
        [&](std::string_view source, std::string_view, std::uint32_t) {
            sources.emplace_back(source);
            return run_result{};
        },
        values_sink, "<stdin>", 12);
    session.take_line("(1234");                                // 6 bytes
    session.take_line("");                                     // 7: a blank line inside an input counts
    EXPECT_THROW(session.take_line("12345"), std::bad_alloc);  // 13
    EXPECT_TRUE(session.is_inside_input());
    session.take_line("123)");  // 12, without the line refused
    // Twelve letters and the line feed make 13, so a line can be refused even where an input would
    // start. It opens no input.
    EXPECT_THROW(session.take_line(std::string(12, 'x')), std::bad_alloc);
    session.take_line(std::string(100, ' '));  // blanks where an input starts are skipped
    // 11 + 1 = 12 fits exactly, which also shows that neither the refused line nor the skipped
    // blanks left bytes in the count.
    session.take_line(std::string(11, 'x'));
    session.finish();
    EXPECT_EQ(sources, (std::vector<std::string>{"(1234\n\n123)\n", std::string(11, 'x') + "\n"}));
}

}  // namespace
}  // namespace velk
