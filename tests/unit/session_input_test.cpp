// Unit tests of what an interactive session does with its input besides
// running it: the key sequences a plain reader drops, the completion of
// names, and the history file (its place, its form, its cap and its mode).
// tests/interactive/terminal_session.py drives the same through a terminal.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/completion.h"
#include "cli/history_file.h"
#include "cli/key_sequences.h"
#include "runtime/build_kind.h"
#include "tests/unit/address_space_child.h"

namespace {

// drop_key_sequences() edits the string it is given, so each case works on a copy and compares
// what is left. Text typed before, between or after sequences must survive: the F5 and Ctrl-Right
// case keeps its f and g, which come right after a finished sequence.
TEST(KeySequences, DropsWhatKeysSendAndKeepsTheRest) {
    struct sequence_case {
        std::string line, kept;
    };
    // The Alt-b literal is split in two because a hex escape in C++ takes every hex digit that
    // follows it. Written as one literal, the b would become part of the escape rather than a
    // letter of its own.
    const std::vector<sequence_case> cases = {
        {"mathadd(1, 2)", "mathadd(1, 2)"},
        {"\x1b[A", ""},                      // Up
        {"puts(1)\x1b[D\x1b[C", "puts(1)"},  // Left, Right
        {"x\x1b[3~y", "xy"},                 // Delete
        {"\x1b[15~f\x1b[1;5Cg", "fg"},       // F5, Ctrl-Right
        {"\x1bOP\x1bOAz", "z"},              // F1, Up in application mode
        {"\x1b"
         "b[1]",
         "[1]"},                       // Alt-b
        {"[n]{ n }\x1b", "[n]{ n }"},  // a lone ESC at the end
        {"\x1b[", ""},                 // cut short
        {"\x1bO", ""},
        {"\"[\" \x1b[B \"]\"", "\"[\"  \"]\""},  // brackets typed stay
    };
    for (const sequence_case& c : cases) {
        // PrintToString writes the escape bytes as visible text, so a failing case does not send
        // raw key sequences to the terminal that shows the trace.
        SCOPED_TRACE(testing::PrintToString(c.line));
        std::string line = c.line;
        velk::drop_key_sequences(line);
        EXPECT_EQ(line, c.kept);
    }
}

TEST(Completion, CompletesTheNameBeforeTheCursor) {
    // The list is unsorted and holds mathadd twice on purpose: the choices expected for "math"
    // name it once and in alphabetical order. The name f is also the start of fib and factorial,
    // which tests a name that is complete and still has longer ones.
    const std::vector<std::string> names = {"puts", "mathadd",   "mathsub", "mathmul", "if",
                                            "fib",  "factorial", "f",       "mathadd"};
    using kind = velk::completion::kind;
    struct completion_case {
        std::string before;
        kind what;
        std::string text;
        // Left out in a case, this means that no choices may be offered, since the loop compares
        // the list for every kind of result.
        std::vector<std::string> choices = {};
    };
    // What is inserted is the part all matching names share beyond the typed text. For "ma" the
    // three math names agree up to "math", so "th" goes in; at "math" nothing more is shared, so
    // the names are listed instead. At "mathm" one name is left and "ul" completes it.
    const std::vector<completion_case> cases = {
        {"pu", kind::insert, "ts"},
        {"x = mathmul(pu", kind::insert, "ts"},
        {"ma", kind::insert, "th"},
        {"math", kind::choices, "", {"mathadd", "mathmul", "mathsub"}},
        {"mathm", kind::insert, "ul"},
        {"fa", kind::insert, "ctorial"},
        {"f", kind::choices, "", {"f", "factorial", "fib"}},
        {"puts", kind::none, ""},   // complete already
        {"zz", kind::none, ""},     // nothing starts so
        {"puts(", kind::none, ""},  // no letter before the cursor
        {"", kind::none, ""},
        {"puts(1, ", kind::none, ""},
        {"Pu", kind::none, ""},  // names are told apart by case
    };
    for (const completion_case& c : cases) {
        SCOPED_TRACE(c.before);
        const velk::completion found = velk::complete_name(c.before, names);
        EXPECT_EQ(found.what, c.what);
        EXPECT_EQ(found.text, c.text);
        EXPECT_EQ(found.choices, c.choices);
    }
}

TEST(Completion, OffersTheBuiltinsAndWhatTheSessionBound) {
    velk::interpreter session;
    std::ostringstream ignored;
    velk::ostream_sink sink(ignored);
    session.set_output(sink);
    // squash is assigned inside a block, and the results below hold only if it is not offered.
    // With it among the names, "squ" would match square and squash, and the shared text would be
    // "a" instead of "are".
    session.run("square = [n]{ mathmul(n, n) } sq = 2 if(1, { squash = 1 })");
    EXPECT_EQ(velk::complete_name("sq", velk::completion_names(session)).choices,
              (std::vector<std::string>{"sq", "square"}));
    EXPECT_EQ(velk::complete_name("squ", velk::completion_names(session)).text, "are");
    EXPECT_EQ(velk::complete_name("i", velk::completion_names(session)).text, "f");
}

TEST(Completion, ListsChoicesToTheWidth) {
    const std::vector<std::string> choices = {"mathadd", "mathmul", "mathsub"};
    // Each name is 7 characters and the gap is 2, so two names take 7 + 2 + 7 = 16 columns and
    // just fit a width of 16, while three need 25. A width of 3 is less than one name, and the
    // names are still written whole, one to a line.
    EXPECT_EQ(velk::list_choices(choices, 80), "mathadd  mathmul  mathsub\n");
    EXPECT_EQ(velk::list_choices(choices, 16), "mathadd  mathmul\nmathsub\n");
    EXPECT_EQ(velk::list_choices(choices, 3), "mathadd\nmathmul\nmathsub\n");
}

TEST(HistoryFile, ThePlaceComesFromTheEnvironment) {
    using environment = std::map<std::string, std::string>;
    struct place_case {
        environment variables;
        std::optional<std::string> path;
        bool make_directories;
    };
    // VELK_HISTORY comes before the other two and is used as written, even when relative, with no
    // directories made. Set but empty, it turns the history off although HOME and XDG_STATE_HOME
    // would give a place. An empty or relative XDG_STATE_HOME falls back to HOME, and an empty
    // HOME counts as none.
    const std::vector<place_case> cases = {
        {{{"HOME", "/home/a"}}, "/home/a/.local/state/velk/history", true},
        {{{"HOME", "/home/a"}, {"XDG_STATE_HOME", "/state"}}, "/state/velk/history", true},
        {{{"HOME", "/home/a"}, {"XDG_STATE_HOME", "relative"}}, "/home/a/.local/state/velk/history", true},
        {{{"HOME", "/home/a"}, {"XDG_STATE_HOME", ""}}, "/home/a/.local/state/velk/history", true},
        {{{"HOME", "/home/a"}, {"VELK_HISTORY", "/tmp/h"}}, "/tmp/h", false},
        {{{"XDG_STATE_HOME", "/state"}, {"VELK_HISTORY", "mine"}}, "mine", false},
        {{{"HOME", "/home/a"}, {"XDG_STATE_HOME", "/state"}, {"VELK_HISTORY", ""}}, std::nullopt, false},
        {{{"HOME", ""}}, std::nullopt, false},
        {{}, std::nullopt, false},
    };
    for (const place_case& c : cases) {
        // Stands in for getenv, so the process's own environment is left alone. It gives null for
        // an unset variable and "" for an empty one; the two must stay apart, because an empty
        // VELK_HISTORY means no history and an unset one means look further.
        const auto variable = [&c](const char* name) -> const char* {
            const auto found = c.variables.find(name);
            return found == c.variables.end() ? nullptr : found->second.c_str();
        };
        const std::optional<velk::history_place> place = velk::find_history_place(variable);
        SCOPED_TRACE(c.path.value_or("none"));
        ASSERT_EQ(place.has_value(), c.path.has_value());
        if (!place) continue;
        EXPECT_EQ(place->path, *c.path);
        EXPECT_EQ(place->make_directories, c.make_directories);
    }
}

TEST(HistoryFile, AnEntryIsOneLineAndComesBackWhole) {
    // The third entry holds backslashes followed by the letter n, which must not come back as a
    // line break. The last ends in two line breaks, which must not be trimmed.
    const std::vector<std::string> entries = {"puts(1)", "f = [n]{\n    n\n}", "puts(\"a\\\\nb\")", "\\", "x\n\n"};
    for (const std::string& entry : entries) {
        const std::string line = velk::encode_history_entry(entry);
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        EXPECT_EQ(velk::decode_history_entry(line), entry);
    }
    // A backslash is doubled and a line break becomes a backslash and n. The typed backslash-n
    // therefore gets two backslashes and the real break one, which is how decoding tells them
    // apart.
    EXPECT_EQ(velk::encode_history_entry("a\\n\nb"), "a\\\\n\\nb");
    // A backslash before anything else is itself (a file written by hand).
    EXPECT_EQ(velk::decode_history_entry("a\\tb\\"), "a\\tb\\");
}

class HistoryFileTest : public ::testing::Test {
protected:
    HistoryFileTest() {
        // mkdtemp writes the name it chose over the X's, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/velk_history_test.XXXXXX";
        directory = ::mkdtemp(pattern);
    }
    ~HistoryFileTest() override { std::system(("rm -rf '" + directory + "'").c_str()); }
    // A file that cannot be opened reads as empty text here, so a missing file shows up as a
    // failed comparison.
    std::string read(const std::string& path) {
        std::ifstream file(path);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }
    std::string directory;
};

TEST_F(HistoryFileTest, IsMadeWithItsDirectoriesAndReadBack) {
    const velk::history_place place{directory + "/state/velk/history", true};
    {
        // The inner scope closes the file before its mode and text are checked. The test's
        // directory starts empty, so both state and velk have to be made on the way.
        velk::history_file file(place);
        ASSERT_TRUE(file.is_open()) << file.problem();
        EXPECT_TRUE(file.entries().empty());
        file.add("mathadd(40, 2)");
        file.add("g = [n]{\n  mathmul(n, 3) }");
    }
    struct stat status {};
    ASSERT_EQ(::stat(place.path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((directory + "/state/velk").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_EQ(read(place.path), "mathadd(40, 2)\ng = [n]{\\n  mathmul(n, 3) }\n");
    const velk::history_file again(place);
    EXPECT_EQ(again.entries(), (std::vector<std::string>{"mathadd(40, 2)", "g = [n]{\n  mathmul(n, 3) }"}));
}

TEST_F(HistoryFileTest, KeepsTheNewestEntriesUpToItsCapacity) {
    const velk::history_place place{directory + "/history", false};
    {
        std::ofstream seeded(place.path);
        // Every entry is followed by an empty line. These must not count as entries: a capacity of
        // 5 would otherwise be partly used up by them, and puts(2) to puts(6) would not all be
        // kept.
        for (int entry = 0; entry < 7; ++entry) seeded << "puts(" << entry << ")\n\n";
    }
    std::vector<std::string> expected;
    for (int entry = 2; entry < 7; ++entry) expected.push_back("puts(" + std::to_string(entry) + ")");
    {
        velk::history_file file(place, 5);
        EXPECT_EQ(file.entries(), expected);
        EXPECT_EQ(velk::history_file(place, 5).entries(), expected);  // cut back at once
        // Two more entries make seven in a file that may keep five, so closing it drops puts(2)
        // and puts(3).
        file.add("a");
        file.add("b");
    }
    // And again when the session closes it.
    EXPECT_EQ(read(place.path), "puts(4)\nputs(5)\nputs(6)\na\nb\n");
    struct stat status {};
    ASSERT_EQ(::stat(place.path.c_str(), &status), 0);
    // The file was first created by a plain ofstream, with whatever mode the umask left, so this
    // shows that an existing file ends up private too.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

// A file of eight million one-letter lines (16 MB) would take some 400 MB
// as entries; only the newest are kept, so 100 MB of address space more than
// the test already has is plenty.
TEST_F(HistoryFileTest, AHugeFileCostsOnlyTheEntriesKept) {
    if (VELK_INSTRUMENTED) GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
    const velk::history_place place{directory + "/history", false};
    {
        std::ofstream seeded(place.path);
        // The text starts as 16 million line breaks, and every even position then becomes an x,
        // which gives eight million lines of one letter.
        std::string text(std::size_t{2} * 8'000'000, '\n');
        for (std::size_t at = 0; at < text.size(); at += 2) text[at] = 'x';
        seeded << text << "last\n";
    }
    expect_within_address_space(rlim_t{100} << 20, [&] {
        const velk::history_file file(place, 1000);
        return file.entries().size() == 1000 && file.entries().back() == "last";
    });
    std::string cut_back;  // by the child's file, when it opened it
    for (int line = 0; line < 999; ++line) cut_back += "x\n";
    EXPECT_EQ(read(place.path), cut_back + "last\n");
}

// A file past the bound (sparse: it costs no disk) is neither read nor
// touched, and the session keeps no history; one at the bound is read.
TEST_F(HistoryFileTest, AFileLargerThanTheBoundIsNotReadNorTouched) {
    const velk::history_place place{directory + "/history", false};
    // The sizes are the smallest one refused and 3 GiB, which does not fit a signed 32-bit
    // integer. Opening the ofstream empties the file again for each round before truncate()
    // stretches it.
    for (const std::size_t size : {velk::history_file_limit + 1, std::size_t{3} << 30}) {
        std::ofstream(place.path) << "puts(1)\n";
        ASSERT_EQ(::truncate(place.path.c_str(), static_cast<off_t>(size)), 0);
        {
            velk::history_file file(place);
            EXPECT_FALSE(file.is_open());
            EXPECT_TRUE(file.too_large());
            EXPECT_TRUE(file.entries().empty());
            // Adding to a history that did not open must do nothing; the size checked after the
            // scope shows that neither this nor the closing wrote to the file.
            file.add("a");
        }
        struct stat status {};
        ASSERT_EQ(::stat(place.path.c_str(), &status), 0);
        EXPECT_EQ(static_cast<std::size_t>(status.st_size), size);
    }
    // The spaces and the five characters of "\nlast" add up to exactly the limit. The line of
    // spaces is not an entry, and the last line counts although no line break ends it.
    std::string at_the_bound(velk::history_file_limit - 5, ' ');
    at_the_bound += "\nlast";
    std::ofstream(place.path) << at_the_bound;
    const velk::history_file file(place);
    EXPECT_TRUE(file.is_open());
    EXPECT_EQ(file.entries(), std::vector<std::string>{"last"});
}

TEST_F(HistoryFileTest, ALinkIsCutBackThroughAndStaysALink) {
    const std::string target = directory + "/kept";
    std::ofstream(target) << "a\nb\nc\nd\n";
    const std::string link = directory + "/history";
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    // The temporary is destroyed at the end of this statement, so the file is already closed and
    // cut back below. Of a to d, c and d are kept; adding e makes three, and closing leaves d and
    // e.
    velk::history_file(velk::history_place{link, false}, 2).add("e");
    struct stat status {};
    // lstat looks at the link itself where stat would follow it. Cutting back by renaming a new
    // file over the path would leave a regular file here and the target unchanged.
    ASSERT_EQ(::lstat(link.c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    EXPECT_EQ(read(target), "d\ne\n");
}

TEST_F(HistoryFileTest, AFifoNoOneReadsTakesAnEntryLargerThanItsBuffer) {
    const std::string path = directory + "/history";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    // A write to a full pipe can block for good, so it is tried in a child that alarm() kills
    // after five seconds. The entry of 1 MiB is larger than a pipe's usual 64 KiB buffer. The
    // child leaves through _exit, which skips the fixture's destructor and so keeps the directory
    // for the parent.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::alarm(5);
        velk::history_file file({path, false});
        file.add(std::string(1 << 20, 'x'));
        ::_exit(file.is_open() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

TEST_F(HistoryFileTest, APlaceThatCannotBeMadeSaysWhy) {
    const velk::history_file missing({directory + "/no/such/history", false});
    EXPECT_FALSE(missing.is_open());
    EXPECT_EQ(missing.problem(), "No such file or directory");
    const std::string blocked = directory + "/file";
    std::ofstream(blocked) << "";
    // Making directories is allowed this time, but a regular file stands where one is needed, so
    // the reason differs from that of the missing directory above.
    const velk::history_file under_a_file({blocked + "/velk/history", true});
    EXPECT_FALSE(under_a_file.is_open());
    EXPECT_EQ(under_a_file.problem(), "Not a directory");
    // A device takes the entries and gives none back.
    velk::history_file device({"/dev/null", false});
    EXPECT_TRUE(device.is_open());
    device.add("puts(1)");
    EXPECT_TRUE(device.entries().empty());
}

}  // namespace
