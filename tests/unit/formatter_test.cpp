// Unit tests of the formatter's interface, as the language server uses it:
// the diagnostics of a script that is not formatted, with their places, and
// the text velk does not read kept around the layout.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "format/formatter.h"

namespace {

using velk::format::format_script;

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
        const velk::format::format_result result = format_script(c.source, "s.vlk");
        EXPECT_TRUE(result.formatted) << c.source;
        EXPECT_EQ(result.text, c.formatted) << c.source;
        EXPECT_TRUE(result.diagnostics.empty()) << c.source;
    }
}

TEST(Formatter, FormatsOnSeveralThreadsAtOnce) {
    std::vector<std::thread> threads;
    std::vector<std::string> texts(4);
    for (std::size_t i = 0; i < texts.size(); ++i)
        threads.emplace_back([&texts, i] { texts[i] = format_script("f=[n]{ { n } }", "s").text; });
    for (std::thread& thread : threads) thread.join();
    for (const std::string& text : texts) EXPECT_EQ(text, "f = [n]{\n    { n }\n}\n");
}

}  // namespace
