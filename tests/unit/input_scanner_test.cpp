// Unit tests of the interactive input scanner: after each line of a table of
// inputs, whether the input is complete.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parser/input_scanner.h"

namespace velk::core {
namespace {

// The text of a line without its line feed, and what is_complete() must say once the text and a
// line feed are scanned on top of the lines before it.
struct scanned_line {
    std::string text;
    bool complete_after;
};

struct scanner_case {
    const char* name;
    std::vector<scanned_line> lines;
};

// Input is complete when no string is open and the bracket count is not above zero. The kinds
// share one count: "{ ( ]" leaves 2 - 1 = 1 open, and ")" brings it to 0. The count may go below
// zero, so "} {" runs -1, 0 and is complete.
const scanner_case scanner_cases[] = {
    {"nothing", {{"", true}}},
    {"one statement", {{"x = 1", true}}},
    {"closed on its line", {{"f = [n]{ mathadd(n, 1) }", true}}},
    {"block over lines", {{"f = [n]{", false}, {"  mathadd(n, 1)", false}, {"}", true}}},
    {"call over lines", {{"puts(1,", false}, {"2)", true}}},
    {"parameter list over lines", {{"f = [a,", false}, {"b]{ a }", true}}},
    {"nested over lines", {{"if(1, {", false}, {"  puts({ [", false}, {"  ] })", false}, {"})", true}}},
    {"brackets count together", {{"{ ( ]", false}, {")", true}}},
    {"more closing than opening", {{"}", true}}},
    {"closing first then opening", {{"} {", true}}},
    {"string over lines", {{"puts(\"a", false}, {"b\")", true}}},
    {"string left open alone", {{"\"", false}, {"", false}, {"\"", true}}},
    {"brackets inside a string", {{"\"{([\"", true}}},
    {"closing inside a string", {{"{ \"}\"", false}, {"}", true}}},
    {"quote inside a string ends it", {{"\"a\"\"", false}, {"\"", true}}},
    {"two strings on a line", {{"puts(\"(\", \")\")", true}}},
    {"blank lines inside a block", {{"{", false}, {"", false}, {"   ", false}, {"}", true}}},
};

class InputScannerTest : public ::testing::TestWithParam<scanner_case> {};

TEST_P(InputScannerTest, TellsAfterEachLineWhetherTheInputIsComplete) {
    input_scanner scanner;
    for (const scanned_line& line : GetParam().lines) {
        scanner.scan(line.text);
        scanner.scan("\n");
        EXPECT_EQ(scanner.is_complete(), line.complete_after) << "after the line [" << line.text << "]";
    }
}

// Test names may hold only letters, digits and underscores, so spaces are replaced; two cases
// whose names come out alike would clash.
INSTANTIATE_TEST_SUITE_P(Cases, InputScannerTest, ::testing::ValuesIn(scanner_cases),
                         [](const ::testing::TestParamInfo<scanner_case>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (c == ' ') c = '_';
                             return name;
                         });

TEST(InputScanner, PiecesOfALineScanAsTheWholeLine) {
    input_scanner whole, pieces;
    const std::string line = "f = [n]{ puts(\"{\", n) ";
    whole.scan(line);
    // One byte a call, so the count and the open string must both survive between calls. The line
    // leaves one brace open; were the brace inside the string counted too, the single "}" below
    // would not complete it.
    for (char c : line) pieces.scan(std::string_view(&c, 1));
    EXPECT_FALSE(whole.is_complete());
    EXPECT_EQ(pieces.is_complete(), whole.is_complete());
    pieces.scan("}");
    EXPECT_TRUE(pieces.is_complete());
}

TEST(InputScanner, ResetForgetsAnOpenInput) {
    // One input for each kind of state a reset must clear: a count of three, and an open string.
    for (const char* open : {"{ [ (", "\"text"}) {
        input_scanner scanner;
        scanner.scan(open);
        EXPECT_FALSE(scanner.is_complete()) << open;
        scanner.reset();
        EXPECT_TRUE(scanner.is_complete()) << open;
        // Without the reset, this line would still be inside the brackets
        // or the string.
        scanner.scan("x = 1");
        EXPECT_TRUE(scanner.is_complete()) << open;
    }
}

}  // namespace
}  // namespace velk::core
