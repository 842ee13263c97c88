// velk command line: the program's arguments read into options. Options come
// before the script; "--" ends them. Reading has no side effects: what to do
// with the options is main's business.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace velk::cli {

// What the command line asks for.
enum class action {
    run,          // run the script and print its value
    check,        // --check: parse only and report syntax errors
    format,       // --format: write scripts in the canonical layout
    lsp,          // --lsp: serve the language server protocol on standard input and output
    interactive,  // -i: interactive mode, after the script if one is given
    help,         // -h, --help
    version,      // -v, --version
    usage_error,  // no script, too many arguments, an unknown or misused option
};

// Where the script comes from.
enum class source_kind {
    none,            // no script (only with -i)
    file,            // a path
    standard_input,  // "-"
    text,            // -e TEXT
};

// What --format does with the scripts it formats.
enum class format_output {
    print,    // the one script, formatted, to standard output
    rewrite,  // -w: each file rewritten in place, if its layout changes
    list,     // -l: the name of each file whose layout would change
};

struct options {
    action what = action::usage_error;
    source_kind source = source_kind::none;
    // The path of a file, or the text given to -e.
    std::string script;
    bool locate = false;  // --locate: diagnostics start with PATH:LINE:COLUMN:
    bool strict = false;  // --strict: any diagnostic makes the status 2
    // --backtrace: run-time diagnostics and fatal lines followed by the calls running
    bool backtrace = false;
    // --memory-limit SIZE, in bytes (0: none); the interpreter's default
    // when not given.
    std::optional<std::size_t> memory_limit;
    double time_limit = 0;  // --time-limit SECONDS (0 or infinity: none)
    // --format: what to do, and the scripts ("-" for standard input).
    format_output formatting = format_output::print;
    std::vector<std::string> format_paths;
    // The program's name as it was invoked, for the usage line.
    std::string program = "velk";
    // For a usage error, the line that names what is wrong (empty when the
    // usage line says it all: no script, or more than one).
    std::string mistake;
};

options parse_command_line(int argc, const char* const* argv);

}  // namespace velk::cli
