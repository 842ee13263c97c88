// velk: every diagnostic and fatal line the interpreter and the program write,
// in one place, each under the name of what it reports. Scripts, tests and
// users read these bytes (docs/language.md lists them), so an entry is
// changed only with the golden cases that hold it. A diagnostic line ends
// with its line feed; with --locate, "NAME:LINE:COLUMN: " goes before it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velk::messages {

// Syntax errors, reported while parsing (parser/parser.cpp).
// A "{" never closed: reported only by --check.
inline constexpr std::string_view unterminated_block = "Syntax error: unterminated block\n";
inline constexpr std::string_view unterminated_string = "Syntax error: unterminated string literal\n";
inline constexpr std::string_view unterminated_call = "Syntax error: unterminated function call\n";
inline constexpr std::string_view integer_out_of_range = "Syntax error: integer literal out of range\n";
// A parameter list not followed by "{".
inline constexpr std::string_view invalid_definition = "Syntax error: Invalid function definition\n";
// A byte that starts no token.
inline constexpr std::string_view invalid_token = "Syntax error: invalid CVelkToken\n";
// A "]" or "}" among a call's arguments, or an argument that failed to read.
inline constexpr std::string_view unexpected_in_call = "Syntax error: unknown object while parsing function call\n";
// A statement that is ",", ")" or "]", or one that failed to read.
inline constexpr std::string_view unexpected_in_block = "Unknown message type\n";

// Runtime errors and warnings, reported while running; the script goes on.
inline constexpr std::string_view unknown_variable = "Runtime error: Unknown variable\n";
inline constexpr std::string_view unknown_function = "Runtime error: Unknown function\n";
// A call of a name bound to something that is neither a function value nor
// a built-in, or to a host function of another interpreter.
inline constexpr std::string_view not_a_function = "Runtime error: Tried to call a non-function\n";
// A user function called with more or fewer arguments than it has parameters.
inline constexpr std::string_view wrong_argument_count = "Runtime error: Invalid signature for function call\n";
inline constexpr std::string_view assignment_without_value = "Runtime error: Assignment without a value\n";
// A function definition or a built-in used as a value.
inline constexpr std::string_view invalid_node = "Runtime error: Invalid object in AST\n";
inline constexpr std::string_view invalid_if_arguments = "Runtime error: invalid arguments to if()\n";
inline constexpr std::string_view invalid_mathsub_arguments =
    "Runtime error: called mathsub() with invalid arguments\n";
// A warning: the argument is left out of the sum or product.
inline constexpr std::string_view non_numeric_math_operand = "Runtime warning: Math operation on non-numeric type\n";

// A host function's failure: the prefix, its message (line breaks made
// spaces) or host_function_failed when it gives none, and a line feed.
inline constexpr std::string_view host_error_prefix = "Runtime error: ";
inline constexpr std::string_view host_function_failed = "host function failed";

// What the embedding interface throws at a call it refuses (a host function
// that makes the call reports it as its failure).
inline std::string run_during_run(std::string_view entry) {
    return "velk::interpreter::" + std::string(entry) + ": called during a run of the same interpreter";
}
// A call made while another thread uses the interpreter (is in a call on
// it, or runs it): the C++ interface names its entry, the C interface
// (interpreter/c_api.cpp) says "velk: " before the same words.
inline constexpr std::string_view another_thread_uses_it = "called while another thread uses the interpreter";
inline std::string used_by_another_thread(std::string_view entry) {
    return "velk::interpreter::" + std::string(entry) + ": " + std::string(another_thread_uses_it);
}
inline constexpr std::string_view empty_host_function = "velk::interpreter::define: empty function";
// A function value (a script's or a host's) that came from another
// interpreter, bound with set or returned by a host function (the message of
// its failure line).
inline constexpr std::string_view foreign_function_set = "velk::interpreter::set: a function of another interpreter";
inline constexpr std::string_view foreign_function_returned =
    "host function returned a function of another interpreter";
// A name that no script can write (empty, or other than ASCII letters).
inline std::string unwritable_name(std::string_view entry) {
    return "velk::interpreter::" + std::string(entry) + ": not a name a script can write (ASCII letters only)";
}
inline constexpr std::string_view not_an_integer = "velk::value::as_integer: not an integer";
inline constexpr std::string_view not_a_string = "velk::value::as_string: not a string";
inline constexpr std::string_view call_of_non_function = "velk::interpreter::call: not a function";
inline constexpr std::string_view call_of_if =
    "velk::interpreter::call: \"if\" takes its arguments as written, not values";
inline constexpr std::string_view foreign_function_called =
    "velk::interpreter::call: a function of another interpreter";
inline std::string cannot_read_file(std::string_view path) {
    return "velk::interpreter::run_file: cannot read \"" + std::string(path) + "\"";
}
inline constexpr std::string_view invalid_time_limit =
    "velk::interpreter::set_time_limit: not 0 or more seconds (NaN or negative)";
// A first line number so large that a later line of the text would wrap.
inline std::string first_line_too_large(std::string_view entry) {
    return "velk::interpreter::" + std::string(entry) + ": first_line too large for the lines of the text";
}

// Backtraces (velk --backtrace, interpreter/backtrace.cpp): after a run-time
// diagnostic or a fatal line, the calls running at that moment, innermost
// first, two spaces in. First, for a diagnostic about a name, what the name
// holds; then a line per call with the name it was written with and its
// place, a run of calls from one place folded after its first two, and at
// most backtrace_call_lines lines of calls.
inline constexpr std::size_t backtrace_call_lines = 16;
// A text form longer than this is cut short, with "..." after it.
inline constexpr std::size_t backtrace_text_form_bytes = 40;
inline std::string name_not_bound(std::string_view name) { return "  '" + std::string(name) + "' is not bound\n"; }
// The nearest binding holds nothing (a parameter given an empty block's value).
inline std::string name_holds_nothing(std::string_view name) { return "  '" + std::string(name) + "' holds nothing\n"; }
inline std::string name_holds_no_function(std::string_view name, std::string_view text_form) {
    return "  '" + std::string(name) + "' holds " + std::string(text_form) + ", not a function\n";
}
inline std::string argument_count_differs(std::string_view name, std::size_t parameters, std::size_t given) {
    return "  " + std::string(name) + " takes " + std::to_string(parameters) +
           (parameters == 1 ? " argument" : " arguments") + ", given " + std::to_string(given) + "\n";
}
// PLACE is "FILE:LINE:COLUMN", as --locate writes it.
inline std::string backtrace_call(std::string_view name, std::string_view place) {
    return "  in " + std::string(name) + " (" + std::string(place) + ")\n";
}
// A call made by the host (velk::interpreter::call), which has no name or place.
inline constexpr std::string_view backtrace_host_call = "  in a call from the host\n";
// COUNT is written with a comma between groups of three digits.
inline std::string backtrace_more_calls_of(std::string_view count, std::string_view name) {
    return "  ... " + std::string(count) + " more calls of " + std::string(name) + "\n";
}
// Past the last line of calls (COUNT is 2 or more).
inline std::string backtrace_more_calls(std::string_view count) {
    return "  ... " + std::string(count) + " more calls\n";
}

// Fatal lines: the run stops (interpreter/embedding.cpp).
inline constexpr std::string_view stack_overflow = "Fatal error: stack overflow\n";
inline constexpr std::string_view interrupted = "Fatal error: interrupted\n";
inline constexpr std::string_view out_of_memory = "Fatal error: out of memory\n";
inline constexpr std::string_view time_limit_exceeded = "Fatal error: time limit exceeded\n";

// The program's own fatal lines (cli/main.cpp). A script that cannot be
// read: written to standard output, without a line feed.
inline std::string cannot_open_script(std::string_view path) {
    return "Fatal error opening file \"" + std::string(path) + "\".";
}
// Standard output that could not be written, with the system's reason:
// written to standard error.
inline std::string cannot_write_output(std::string_view reason) {
    return "Fatal error: cannot write output (" + std::string(reason) + ")\n";
}
// velk --format's lines about the files it reads and rewrites (cli/format_files.cpp),
// to standard error, with the system's reason.
inline std::string cannot_read_for_format(std::string_view path, std::string_view reason) {
    return "Fatal error reading file \"" + std::string(path) + "\" (" + std::string(reason) + ")\n";
}
inline std::string cannot_rewrite_for_format(std::string_view path, std::string_view reason) {
    return "Fatal error rewriting file \"" + std::string(path) + "\" (" + std::string(reason) + ")\n";
}
// A layout that would not read back as the script it came from (a fault of
// the formatter, format/formatter.cpp, which then leaves the script as it is).
inline constexpr std::string_view format_changes_meaning =
    "Fatal error: the layout would change what the script does; it is left as it is\n";

// The history file of an interactive session (cli/history_file.h) that
// cannot be opened or made, with the system's reason: written once, to
// standard error, when the session starts; it goes on without saving.
inline std::string cannot_keep_history(std::string_view path, std::string_view reason) {
    return "velk: history not kept: cannot open " + std::string(path) + " (" + std::string(reason) + ")\n";
}
// A history file larger than it may be (BOUND is written as "64 MiB").
inline std::string history_too_large(std::string_view path, std::string_view bound) {
    return "velk: history not kept: " + std::string(path) + " is larger than " + std::string(bound) + "\n";
}

// A mistake on the command line (cli/command_line.cpp): one line on standard
// error naming what was wrong, beside the usage line on standard output.
// PROGRAM is the program's name as it was invoked.
inline std::string command_line_mistake(std::string_view program, std::string_view what) {
    return std::string(program) + ": " + std::string(what) + "; see " + std::string(program) + " --help\n";
}
inline std::string unknown_option(std::string_view program, std::string_view option) {
    return command_line_mistake(program, "unknown option '" + std::string(option) + "'");
}
inline std::string option_needs_value(std::string_view program, std::string_view option) {
    return command_line_mistake(program, "option '" + std::string(option) + "' needs a value");
}
inline std::string invalid_option_value(std::string_view program, std::string_view option, std::string_view value) {
    return command_line_mistake(program,
                                "invalid value '" + std::string(value) + "' for option '" + std::string(option) + "'");
}
inline std::string option_given_twice(std::string_view program, std::string_view option) {
    return command_line_mistake(program, "option '" + std::string(option) + "' given twice");
}
inline std::string options_exclude_each_other(std::string_view program, std::string_view first,
                                              std::string_view second) {
    return command_line_mistake(
        program, "options '" + std::string(first) + "' and '" + std::string(second) + "' cannot be used together");
}
// An option written after the script's name, where it is one argument too many.
inline std::string option_after_script(std::string_view program, std::string_view option) {
    return command_line_mistake(program, "option '" + std::string(option) + "' after the script; options come first");
}
// An option that must be the only one, or the first, given elsewhere.
inline std::string option_must_be_first(std::string_view program, std::string_view option) {
    return command_line_mistake(program, "option '" + std::string(option) + "' must be the first argument");
}
inline std::string option_stands_alone(std::string_view program, std::string_view option) {
    return command_line_mistake(program, "option '" + std::string(option) + "' takes no other argument");
}
// velk --format -w -: standard input has no file to rewrite; or an empty path.
inline std::string cannot_rewrite_standard_input(std::string_view program) {
    return command_line_mistake(program, "'--format -w' cannot rewrite standard input");
}
inline std::string empty_path(std::string_view program) { return command_line_mistake(program, "an empty path"); }
// A script file named after -e TEXT, which is the script already.
inline std::string script_after_text(std::string_view program, std::string_view operand) {
    return command_line_mistake(program, "'" + std::string(operand) + "' after -e TEXT, which is the script");
}

}  // namespace velk::messages
