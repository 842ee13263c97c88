// velk command line: the usage line, the help and the version. The version
// comes from the build (VELK_VERSION, set from the CMake project).
#include "cli/help_text.h"

#ifndef VELK_VERSION
#error "VELK_VERSION must be defined by the build"
#endif

namespace velk::cli {

// Copies `program` into a std::string first, since a string_view can't be joined to a literal with
// `+` here. For "velk" the result is "Usage: velk file.vlk\n".
std::string usage_line(std::string_view program) { return "Usage: " + std::string(program) + " file.vlk\n"; }

// The limits, exit statuses and paths below are plain text, tied by nothing here to the code that
// applies them, so a change on either side has to be carried to the other by hand. The history
// paragraph, for one, restates the order of choices in find_history_place (cli/history_file.cpp).
std::string help_text(std::string_view program) {
    const std::string name(program);
    // Each `+` needs a std::string on one side: "Usage: " + name makes the first, and the chain
    // then grows from left to right. The seven blanks are as wide as "Usage: ", so the five forms
    // line up. From " --lsp\n" on, the neighbouring literals are joined at compile time into one,
    // which is why no `+` stands between them.
    return "Usage: " + name + " [OPTION]... FILE\n" + "       " + name + " [OPTION]... -e TEXT\n" + "       " + name +
           " [OPTION]... -i [FILE]\n" + "       " + name + " --format [-w | -l] FILE...\n" + "       " + name +
           " --lsp\n"
           "Run a velk script: FILE, or standard input when FILE is -, then print\n"
           "the value of its last statement.\n"
           "\n"
           "  -e TEXT        run TEXT as the script\n"
           "  -i             read and run statements interactively, after FILE or TEXT\n"
           "                 if given\n"
           "  --check        only parse the script, and report each syntax error with\n"
           "                 its place; exit with status 1 if there was one\n"
           "  --format       write FILE in velk's one layout to standard output, without\n"
           "                 running it; with -w, rewrite each FILE in place; with -l,\n"
           "                 list each FILE whose layout would change (status 1 if any);\n"
           "                 a script with a syntax error is reported as by --check\n"
           "  --lsp          serve the language server protocol on standard input and\n"
           "                 output, for editors: diagnostics as the script is edited,\n"
           "                 from a check and from a run bounded to 1 s and 64 MiB\n"
           "  --locate       start each diagnostic with FILE:LINE:COLUMN:\n"
           "  --strict       exit with status 2 if the script reported an error or warning\n"
           "  --backtrace    follow each run-time diagnostic and fatal line with the calls\n"
           "                 running, innermost first: NAME (FILE:LINE:COLUMN)\n"
           "  --memory-limit SIZE\n"
           "                 stop a run whose script takes more than SIZE bytes of memory\n"
           "                 (K, M, G suffixes; 1G unless given, 0 for no limit)\n"
           "  --time-limit SECONDS\n"
           "                 stop a run that lasts longer than SECONDS\n"
           "  -h, --help     print this help and exit\n"
           "  -v, --version  print the version and exit\n"
           "  --             end the options: FILE may start with -\n"
           "\n"
           "Options come before FILE. A first line starting with #! is skipped.\n"
           "\n"
           "With line editing (libedit, on a terminal), -i completes names with Tab\n"
           "and keeps the history of inputs in $XDG_STATE_HOME/velk/history, else\n"
           "~/.local/state/velk/history; VELK_HISTORY names another file, or none\n"
           "when set empty.\n";
}

// VELK_VERSION has to expand to a quoted string literal, as it is joined to its neighbours at
// compile time; a bare 1.2.3 would not compile.
std::string version_line() { return "velk " VELK_VERSION "\n"; }

}  // namespace velk::cli
