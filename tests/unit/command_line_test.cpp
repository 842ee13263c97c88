// Unit tests of the command line's decisions: what each argument list asks
// for (including -i, whose mode the end-to-end checks cannot reach), and the
// exit status each outcome of a run gives.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/run_modes.h"

namespace {

using velk::cli::action;
using velk::cli::source_kind;

// Checks the command line's decisions with tables of cases, without running a script. The parsing
// tests put a program name before each row's arguments, pass the list to parse_command_line and
// compare the options it returns; a wrong line shows as the action usage_error, with its
// explanation in a separate text. The last test gives made-up run results to exit_status. Each
// table row sets a trace text, so a failed check names the row it came from.
struct parse_case {
    std::vector<const char*> arguments;  // after the program's name
    action what;
    // Rows leave out trailing members, so these defaults are themselves expectations: a bare -i
    // must report no source, an empty script and both flags off.
    source_kind source = source_kind::none;
    std::string script = "";
    bool locate = false;
    bool strict = false;
};

TEST(CommandLine, ReadsEachArgumentList) {
    // Rules the rows pin down: "--" ends the options, yet "-" after it still means standard input;
    // -e takes the next argument even if it looks like an option; -h and --version decide at once,
    // whatever follows; an option after the script is an error, even --help; -ie is not split into
    // -i and -e; --lsp must stand alone, but after "--" it is a file name. A script is required
    // unless the action is interactive, help, version or lsp.
    const std::vector<parse_case> cases = {
        {{"a.vlk"}, action::run, source_kind::file, "a.vlk"},
        {{"-"}, action::run, source_kind::standard_input, "-"},
        {{"--", "-"}, action::run, source_kind::standard_input, "-"},
        {{"--", "-x.vlk"}, action::run, source_kind::file, "-x.vlk"},
        {{"--", "--"}, action::run, source_kind::file, "--"},
        {{"-e", "-i"}, action::run, source_kind::text, "-i"},
        {{"--strict", "--locate", "a.vlk"}, action::run, source_kind::file, "a.vlk", true, true},
        {{"--check", "-"}, action::check, source_kind::standard_input, "-"},
        {{"-i"}, action::interactive},
        {{"-i", "a.vlk"}, action::interactive, source_kind::file, "a.vlk"},
        {{"--locate", "-i", "-e", "x"}, action::interactive, source_kind::text, "x", true},
        {{"-h", "--bogus"}, action::help},
        {{"a.vlk", "--help"}, action::usage_error},
        {{"--version", "a.vlk", "b.vlk"}, action::version},
        {{}, action::usage_error},
        {{"--strict"}, action::usage_error},
        {{"-x.vlk"}, action::usage_error},
        {{"-e"}, action::usage_error},
        {{"-e", "1", "a.vlk"}, action::usage_error},
        {{"-e", "1", "-e", "2"}, action::usage_error},
        {{"--check", "-i", "a.vlk"}, action::usage_error},
        {{"-ie", "1"}, action::usage_error},
        {{"--lsp"}, action::lsp},
        {{"--lsp", "a.vlk"}, action::usage_error},
        {{"--locate", "--lsp"}, action::usage_error},
        {{"--", "--lsp"}, action::run, source_kind::file, "--lsp"},
    };
    for (const parse_case& c : cases) {
        std::vector<const char*> argv = {"velk"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        // The vector has no null pointer after its last element, unlike the argv of main, so the
        // parser has to stop by the count. The row with a lone -e depends on this, since the value
        // it looks for is not there.
        const velk::cli::options read = velk::cli::parse_command_line(static_cast<int>(argv.size()), argv.data());
        std::string shown;
        for (const char* argument : c.arguments) shown += std::string(" ") + argument;
        SCOPED_TRACE("velk" + shown);
        EXPECT_EQ(read.what, c.what);
        // For these three actions the other options are not compared, so the parser may leave them
        // in any state.
        if (c.what == action::usage_error || c.what == action::help || c.what == action::version) continue;
        EXPECT_EQ(read.source, c.source);
        EXPECT_EQ(read.script, c.script);
        EXPECT_EQ(read.locate, c.locate);
        EXPECT_EQ(read.strict, c.strict);
    }
}

TEST(CommandLine, ReadsLimits) {
    struct limit_case {
        std::vector<const char*> arguments;
        bool valid;
        // Empty when the option was not given, which differs from a given 0: the row with
        // "--memory-limit 0" expects a value of 0.
        std::optional<std::size_t> memory_limit;
        // Here 0 stands for no option given, as "--time-limit 0" is itself refused.
        double time_limit;
    };
    // Suffixes are powers of 1024 in either case: 64K is 65536 and 3m is 3145728. Two rows guard
    // against overflow of a 64-bit size: 99999999999999999999 is already too large as digits,
    // while 17179869184G fits as digits but is 2^34 * 2^30 = 2^64, one past the maximum, so a
    // product that wrapped would read as 0. A time too large for a double, such as 1e400, counts
    // as infinity and is accepted, but "2s" and "infinite" are refused for the letters left over.
    const std::vector<limit_case> cases = {
        {{"--memory-limit", "4096", "a.vlk"}, true, 4096, 0},
        {{"--memory-limit", "64K", "a.vlk"}, true, 64u << 10, 0},
        {{"--memory-limit", "3m", "a.vlk"}, true, 3u << 20, 0},
        {{"--memory-limit", "2G", "a.vlk"}, true, std::size_t{2} << 30, 0},
        {{"--memory-limit", "0", "a.vlk"}, true, 0, 0},
        {{"--time-limit", "2.5", "a.vlk"}, true, std::nullopt, 2.5},
        {{"--time-limit", ".25", "--memory-limit", "1M", "a.vlk"}, true, 1u << 20, 0.25},
        // However large, a time limit stands (the interpreter makes one too
        // long for its clock none); infinity is none.
        {{"--time-limit", "1e10", "a.vlk"}, true, std::nullopt, 1e10},
        {{"--time-limit", "9223372036", "a.vlk"}, true, std::nullopt, 9223372036.0},
        {{"--time-limit", "1e300", "a.vlk"}, true, std::nullopt, 1e300},
        {{"--time-limit", "1e400", "a.vlk"}, true, std::nullopt, std::numeric_limits<double>::infinity()},
        {{"--time-limit", "inf", "a.vlk"}, true, std::nullopt, std::numeric_limits<double>::infinity()},
        {{"--time-limit", "Infinity", "a.vlk"}, true, std::nullopt, std::numeric_limits<double>::infinity()},
        {{"a.vlk"}, true, std::nullopt, 0},
        {{"--memory-limit", "2T", "a.vlk"}, false, std::nullopt, 0},
        {{"--memory-limit", "-1", "a.vlk"}, false, std::nullopt, 0},
        {{"--memory-limit", "K", "a.vlk"}, false, std::nullopt, 0},
        {{"--memory-limit", "99999999999999999999", "a.vlk"}, false, std::nullopt, 0},
        {{"--memory-limit", "17179869184G", "a.vlk"}, false, std::nullopt, 0},
        {{"--time-limit", "0", "a.vlk"}, false, std::nullopt, 0},
        {{"--time-limit", "-2", "a.vlk"}, false, std::nullopt, 0},
        {{"--time-limit", "2s", "a.vlk"}, false, std::nullopt, 0},
        {{"--time-limit", "nan", "a.vlk"}, false, std::nullopt, 0},
        {{"--time-limit", "-inf", "a.vlk"}, false, std::nullopt, 0},
        {{"--time-limit", "infinite", "a.vlk"}, false, std::nullopt, 0},
        {{"--time-limit"}, false, std::nullopt, 0},
    };
    for (const limit_case& c : cases) {
        std::vector<const char*> argv = {"velk"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        std::string shown;
        for (const char* argument : c.arguments) shown += std::string(" ") + argument;
        SCOPED_TRACE("velk" + shown);
        const velk::cli::options read = velk::cli::parse_command_line(static_cast<int>(argv.size()), argv.data());
        // Compares two truth values, so a valid row only has to avoid usage_error; which action it
        // gives is not checked here.
        EXPECT_EQ(read.what == action::usage_error, !c.valid);
        if (!c.valid) continue;
        EXPECT_EQ(read.memory_limit, c.memory_limit);
        // Exact comparison works because the expected numbers are the doubles nearest to the same
        // decimal texts; 2.5 and 0.25 have no rounding at all.
        EXPECT_EQ(read.time_limit, c.time_limit);
    }
}

// Each wrong command line names what is wrong, in the line written beside
// the usage line; no script, or two, needs no more than the usage line.
TEST(CommandLine, NamesTheMistake) {
    struct mistake_case {
        std::vector<const char*> arguments;
        // The whole line with its newline, or empty when the usage line says enough.
        std::string mistake;
    };
    // Some rows have two mistakes and fix which one is named: a second -e with no value is
    // reported as given twice, not as lacking its value, and in "a.vlk b.vlk -i" the late option
    // is named rather than the second script. A "-" after a script counts as a second script, not
    // as an option, so its text is empty.
    const std::vector<mistake_case> cases = {
        {{"--bogus", "a.vlk"}, "velk: unknown option '--bogus'; see velk --help\n"},
        {{"-x.vlk"}, "velk: unknown option '-x.vlk'; see velk --help\n"},
        {{"-ie", "1"}, "velk: unknown option '-ie'; see velk --help\n"},
        {{"-e"}, "velk: option '-e' needs a value; see velk --help\n"},
        {{"--memory-limit"}, "velk: option '--memory-limit' needs a value; see velk --help\n"},
        {{"--strict", "--time-limit"}, "velk: option '--time-limit' needs a value; see velk --help\n"},
        {{"--memory-limit", "2T", "a.vlk"}, "velk: invalid value '2T' for option '--memory-limit'; see velk --help\n"},
        {{"--time-limit", "-2", "a.vlk"}, "velk: invalid value '-2' for option '--time-limit'; see velk --help\n"},
        {{"-e", "1", "-e", "2"}, "velk: option '-e' given twice; see velk --help\n"},
        {{"-e", "1", "-e"}, "velk: option '-e' given twice; see velk --help\n"},
        {{"-e", "1", "a.vlk"}, "velk: 'a.vlk' after -e TEXT, which is the script; see velk --help\n"},
        {{"--check", "-i", "a.vlk"}, "velk: options '--check' and '-i' cannot be used together; see velk --help\n"},
        {{"a.vlk", "--strict"}, "velk: option '--strict' after the script; options come first; see velk --help\n"},
        {{"a.vlk", "b.vlk", "-i"}, "velk: option '-i' after the script; options come first; see velk --help\n"},
        {{"a.vlk", "--help"}, "velk: option '--help' after the script; options come first; see velk --help\n"},
        {{}, ""},
        {{"--strict"}, ""},
        {{"a.vlk", "b.vlk"}, ""},
        {{"a.vlk", "-"}, ""},
    };
    for (const mistake_case& c : cases) {
        std::vector<const char*> argv = {"velk"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        std::string shown;
        for (const char* argument : c.arguments) shown += std::string(" ") + argument;
        SCOPED_TRACE("velk" + shown);
        const velk::cli::options read = velk::cli::parse_command_line(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(read.what, action::usage_error);
        EXPECT_EQ(read.mistake, c.mistake);
    }
    // The line names the program as it was invoked, as the usage line does.
    const char* argv[] = {"./bin/velk", "--bogus"};
    // The invoked name appears twice, before the message and in the advice to ask for help, so
    // both places must use argv[0] and not a fixed name.
    EXPECT_EQ(velk::cli::parse_command_line(2, argv).mistake,
              "./bin/velk: unknown option '--bogus'; see ./bin/velk --help\n");
}

TEST(CommandLine, KeepsTheProgramNameForTheUsageLine) {
    const char* argv[] = {"./bin/velk"};
    EXPECT_EQ(velk::cli::parse_command_line(1, argv).program, "./bin/velk");
    // With a count of 0 the name falls back to "velk" although argv[0] holds another text, which
    // shows that the count is tested before the array is read.
    EXPECT_EQ(velk::cli::parse_command_line(0, argv).program, "velk");
}

TEST(CommandLine, ExitStatusOfARun) {
    struct status_case {
        velk::stop_reason stopped;
        std::size_t diagnostics;
        bool strict;
        int status;
    };
    // Diagnostics change the status only in strict runs that reach their end: 3 of them give 0
    // without strict, 1 gives 2 with it. A stop reason comes before that rule, so an interrupted
    // strict run with 2 diagnostics gives 130, not 2, and the same stop gives the same status with
    // strict on or off.
    const status_case cases[] = {
        {velk::stop_reason::none, 0, false, 0},
        {velk::stop_reason::none, 3, false, 0},
        {velk::stop_reason::none, 0, true, 0},
        {velk::stop_reason::none, 1, true, 2},
        {velk::stop_reason::stack_overflow, 1, false, 1},
        {velk::stop_reason::stack_overflow, 1, true, 1},
        {velk::stop_reason::interrupted, 1, false, 130},
        {velk::stop_reason::interrupted, 2, true, 130},
        {velk::stop_reason::out_of_memory, 1, true, 1},
        {velk::stop_reason::time_limit, 1, true, 124},
    };
    for (const status_case& c : cases) {
        // Only the two members set below vary between rows; the rest of the result keeps its
        // defaults, so the status must follow from these two and the strict flag.
        velk::run_result result;
        result.stopped = c.stopped;
        result.diagnostics = c.diagnostics;
        SCOPED_TRACE(testing::Message() << "stopped " << static_cast<int>(c.stopped) << ", " << c.diagnostics
                                        << " diagnostics, strict " << c.strict);
        EXPECT_EQ(velk::cli::exit_status(result, c.strict), c.status);
    }
}

}  // namespace
