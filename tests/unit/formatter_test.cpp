// Unit tests of the formatter's interface, as the language server uses it:
// the diagnostics of a script that is not formatted, with their places, and
// the text velk does not read kept around the layout; and formatting a script
// nested far deeper than native recursion could go.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "format/formatter.h"
#include "format/layout_tree.h"
#include "format/layout_writer.h"
#include "format/meaning.h"
#include "parser/parser.h"
#include "runtime/diagnostics.h"
#include "tests/unit/small_stack.h"

namespace {

using velk::format::format_script;

// The places count from 1. On the second line, two spaces, "x = " and the literal put the number
// at column 7; its eleven digits end at 17, so the brace left open is at 19. Both errors must come
// from one call, and a script with errors leaves the text empty instead of half formatted.
TEST(Formatter, GivesTheSyntaxErrorsWithTheirPlaces) {
    const velk::format::format_result result = format_script("puts(1)\n  x = 99999999999 {", "s.vlk");
    EXPECT_FALSE(result.formatted);
    EXPECT_EQ(result.text, "");
    ASSERT_EQ(result.diagnostics.size(), 2u);
    EXPECT_EQ(result.diagnostics[0].line, 2u);
    EXPECT_EQ(result.diagnostics[0].column, 7u);
    EXPECT_EQ(result.diagnostics[0].message, "Syntax error: integer literal out of range");
    EXPECT_EQ(result.diagnostics[1].line, 2u);
    EXPECT_EQ(result.diagnostics[1].column, 19u);
    EXPECT_EQ(result.diagnostics[1].message, "Syntax error: unterminated block");
    EXPECT_EQ(result.diagnostic_text,
              "s.vlk:2:7: Syntax error: integer literal out of range\n"
              "s.vlk:2:19: Syntax error: unterminated block\n");
}

TEST(Formatter, KeepsWhatVelkDoesNotRead) {
    struct keep_case {
        std::string source, formatted;
    };
    // The last pair holds NUL bytes, so its strings are built with explicit lengths, 11 and 10
    // bytes; built from a plain literal they would end at the first NUL. The layout takes two
    // spaces out of "f( 1 )" and adds one newline, which accounts for the one byte of difference.
    const std::vector<keep_case> cases = {
        {"", ""},
        {" ;\n\n ", ""},
        {"#!/bin/velk -x\nf( 1 )", "#!/bin/velk -x\nf(1)\n"},
        {"#!only", "#!only\n"},
        {"f( 1 )  \n } \x01 }{", "f(1)\n} \x01 }{"},
        {"f( 1 )}", "f(1)\n}\n"},
        {std::string("f( 1 )\0 {(\0", 11), std::string("f(1)\n\0 {(\0", 10)},
    };
    for (const keep_case& c : cases) {
        // Stray closing braces and control bytes are no reason to refuse: each case must report
        // success without a diagnostic, and the unread rest must follow the formatted part.
        const velk::format::format_result result = format_script(c.source, "s.vlk");
        EXPECT_TRUE(result.formatted) << c.source;
        EXPECT_EQ(result.text, c.formatted) << c.source;
        EXPECT_TRUE(result.diagnostics.empty()) << c.source;
    }
}

TEST(Formatter, FormatsOnSeveralThreadsAtOnce) {
    std::vector<std::thread> threads;
    // Sized before the first thread starts and not resized after, so each thread writes its own
    // element and no reference moves. The texts are read after every join.
    std::vector<std::string> texts(4);
    for (std::size_t i = 0; i < texts.size(); ++i)
        threads.emplace_back([&texts, i] { texts[i] = format_script("f=[n]{ { n } }", "s").text; });
    for (std::thread& thread : threads) thread.join();
    for (const std::string& text : texts) EXPECT_EQ(text, "f = [n]{\n    { n }\n}\n");
}

std::string repeated(std::string_view text, std::size_t times) {
    std::string whole;
    whole.reserve(text.size() * times);
    for (std::size_t i = 0; i < times; ++i) whole += text;
    return whole;
}

std::string indented(std::size_t level, std::string_view text) {
    // The indent stops growing at deepest_indent, as the writer's does. Without the cap the
    // expected text would grow with the square of the depth.
    std::string line(std::min(level * velk::format::indent_width, velk::format::deepest_indent), ' ');
    line += text;
    line += '\n';
    return line;
}

// Turns any diagnostic into a test failure, so a script that was written wrongly can't pass by
// having its errors ignored.
class no_diagnostics final : public velk::text_sink {
public:
    void write(std::string_view line) override { ADD_FAILURE() << line; }
};

// Reads the script with the language's own reader, not the layout reader, so the comparison before
// and after formatting doesn't rest on the code under test alone.
std::uint64_t meaning_of(std::string_view script) {
    no_diagnostics sink;
    velk::diagnostic_stream diagnostics(sink);
    velk::core::source_reader reader(script, diagnostics, 1, true);
    return velk::format::meaning_fingerprint(*reader.read_block());
}

// Each level opens a block, a call, a definition or an assignment; the layout
// of the whole is known line by line. Reading, writing, the meaning and
// taking the pieces apart all run on a stack of 256 KiB, far less than one
// frame a level would need; the text is what velk --format gives.
TEST(Formatter, FormatsNestingFarDeeperThanTheNativeStack) {
    constexpr std::size_t depth = 30000;
    struct deep_case {
        std::string name, source;
        // A function, not a string, so each large expected text is built in its own turn of the
        // loop.
        std::function<std::string()> layout;
    };
    const std::vector<deep_case> cases = {
        {"blocks", repeated("{", depth) + repeated("}", depth),
         [] {
             std::string text;
             // The innermost block is empty and stays on one line. With a depth of 3 the lines are
             // "{", "{", "{}", "}", "}" at levels 0, 1, 2, 1, 0.
             for (std::size_t k = 0; k + 1 < depth; ++k) text += indented(k, "{");
             text += indented(depth - 1, "{}");
             for (std::size_t k = depth - 1; k-- > 0;) text += indented(k, "}");
             return text;
         }},
        {"calls", repeated("f(", depth) + repeated(")", depth),
         [] {
             std::string text;
             for (std::size_t k = 0; k < depth; ++k) text += indented(k, "f(");
             // Each call but the outermost is an argument of another, so its closing line ends in
             // a comma. The test k-- > 0 compares before it decrements, so the unsigned index runs
             // down to 0 and stops.
             for (std::size_t k = depth; k-- > 0;) text += indented(k, k > 0 ? ")," : ")");
             return text;
         }},
        {"assignments", repeated("a=", depth) + "1", [] { return repeated("a = ", depth) + "1\n"; }},
        {"definitions in calls in blocks", repeated("a=[x]{f(x,{", depth / 2) + repeated("})}", depth / 2),
         [] {
             std::string text;
             // A unit takes two levels: the definition at 2j and the call inside it at 2j + 1. The
             // block passed to the call opens on the call's line and adds no level of its own.
             const std::size_t units = depth / 2;
             for (std::size_t j = 0; j < units; ++j) {
                 text += indented(2 * j, "a = [x]{");
                 text += indented(2 * j + 1, j + 1 < units ? "f(x, {" : "f(x, {})");
             }
             text += indented(2 * (units - 1), "}");
             for (std::size_t j = units - 1; j-- > 0;) {
                 text += indented(2 * j + 1, "})");
                 text += indented(2 * j, "}");
             }
             return text;
         }},
    };
    for (const deep_case& c : cases) {
        const std::string expected = c.layout();
        std::string written;
        std::size_t end = 0;
        std::uint64_t meaning = 0;
        // Starts different from meaning, so the comparison fails if the work on the small stack
        // doesn't get to run.
        std::uint64_t written_meaning = 1;
        on_small_stack([&] {
            {
                // The tree lives in an inner scope so that its destructor runs on the small stack
                // too; a destructor that recursed once a level would overflow there.
                velk::format::piece tree;
                velk::format::read_layout_tree(c.source, tree, end);
                velk::format::write_script(tree, written);
            }
            meaning = meaning_of(c.source);
            written_meaning = meaning_of(written);
        });
        EXPECT_EQ(end, std::string_view::npos) << c.name;
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both huge texts on a failure.
        EXPECT_TRUE(written == expected) << c.name << ": the layout differs";
        EXPECT_EQ(meaning, written_meaning) << c.name;
        const velk::format::format_result result = format_script(c.source, "s");
        EXPECT_TRUE(result.formatted) << c.name << ": " << result.diagnostic_text;
        EXPECT_TRUE(result.text == expected) << c.name << ": velk --format's layout differs";
    }
}

}  // namespace
