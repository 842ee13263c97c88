// velk command line: reading the program's arguments into options.
#include "interpreter/command_line.h"

#include <string_view>
#include <utility>

namespace velk::cli {
namespace {

options usage_error(options read) {
    read.what = action::usage_error;
    return read;
}

}  // namespace

options parse_command_line(int argc, const char* const* argv) {
    options read;
    if (argc > 0 && argv[0]) read.program = argv[0];
    bool check = false, interactive = false, have_text = false;

    int next = 1;
    for (; next < argc; ++next) {
        const std::string_view argument = argv[next];
        if (argument == "--") {
            ++next;
            break;
        }
        // The first operand ends the options, so a script followed by "--strict" counts as two
        // operands and is refused. "-" alone is an operand, standing for standard input.
        if (argument == "-" || !argument.starts_with('-')) break;  // the script
        if (argument == "-h" || argument == "--help") {
            read.what = action::help;
            return read;
        }
        if (argument == "-v" || argument == "--version") {
            read.what = action::version;
            return read;
        }
        if (argument == "--check") {
            check = true;
        } else if (argument == "--locate") {
            read.locate = true;
        } else if (argument == "--strict") {
            read.strict = true;
        } else if (argument == "-i") {
            interactive = true;
        } else if (argument == "-e" && next + 1 < argc && !have_text) {
            // The next argument is taken whole, even if it starts with "-". A second -e, or one
            // with nothing after it, fails the test above and becomes a usage error.
            have_text = true;
            read.source = source_kind::text;
            read.script = argv[++next];
        } else {
            return usage_error(std::move(read));
        }
    }

    // With argc 0, `next` is still 1 and this is -1, which the tests below refuse like a surplus
    // operand.
    const int operands = argc - next;
    if (have_text) {
        if (operands != 0) return usage_error(std::move(read));
    } else if (operands == 1) {
        read.script = argv[next];
        read.source = read.script == "-" ? source_kind::standard_input : source_kind::file;
    } else if (operands != 0 || !interactive) {
        // Only -i may go without both a script and -e text.
        return usage_error(std::move(read));
    }
    if (check && interactive) return usage_error(std::move(read));
    // -i together with a script or text stays interactive, with `source` and `script` filled in.
    read.what = interactive ? action::interactive : check ? action::check : action::run;
    return read;
}

}  // namespace velk::cli
