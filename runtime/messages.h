// velk: every diagnostic and fatal line the interpreter and the program write,
// in one place, each under the name of what it reports. Scripts, tests and
// users read these bytes (docs/language.md lists them), so an entry is
// changed only with the golden cases that hold it. A diagnostic line ends
// with its line feed; with --locate, "NAME:LINE:COLUMN: " goes before it.
#pragma once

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
inline constexpr std::string_view empty_host_function = "velk::interpreter::define: empty function";
// A function value (a script's or a host's) that came from another
// interpreter, bound with set or returned by a host function (the message of
// its failure line).
inline constexpr std::string_view foreign_function_set = "velk::interpreter::set: a function of another interpreter";
inline constexpr std::string_view foreign_function_returned =
    "host function returned a function of another interpreter";
inline constexpr std::string_view invalid_time_limit =
    "velk::interpreter::set_time_limit: not 0 or more seconds (NaN or negative)";
// A first line number so large that a later line of the text would wrap.
inline std::string first_line_too_large(std::string_view entry) {
    return "velk::interpreter::" + std::string(entry) + ": first_line too large for the lines of the text";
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

}  // namespace velk::messages
