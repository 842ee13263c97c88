// velk command line: reading the program's arguments into options.
#include "cli/command_line.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/messages.h"

namespace velk::cli {
namespace {

// A wrong command line, and the line that says what is wrong with it (none
// when the usage line says it all: no script, or two).
options usage_error(options& read, std::string mistake) {
    read.what = action::usage_error;
    read.mistake = std::move(mistake);
    return std::move(read);
}

// What is wrong with an option that no branch of the parser took: its value
// is missing, it was given twice, or it is not an option at all.
std::string option_mistake(std::string_view program, std::string_view option, bool value_follows, bool have_text) {
    if (option == "-e" && have_text) return messages::option_given_twice(program, option);
    const bool takes_value = option == "-e" || option == "--memory-limit" || option == "--time-limit";
    if (takes_value && !value_follows) return messages::option_needs_value(program, option);
    return messages::unknown_option(program, option);
}

// Whether an argument is written as an option is ("-" alone is a script).
bool looks_like_option(std::string_view argument) { return argument.size() > 1 && argument.starts_with('-'); }

// A number of bytes with an optional K, M or G suffix (powers of 1024), or
// nothing when the text is not one.
std::optional<std::size_t> parse_size(const std::string& text) {
    if (text.empty() || text[0] < '0' || text[0] > '9') return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const unsigned long long number = std::strtoull(text.c_str(), &end, 10);
    if (errno != 0) return std::nullopt;
    const std::string_view suffix(end);
    int shift = 0;
    if (suffix == "K" || suffix == "k")
        shift = 10;
    else if (suffix == "M" || suffix == "m")
        shift = 20;
    else if (suffix == "G" || suffix == "g")
        shift = 30;
    else if (!suffix.empty())
        return std::nullopt;
    if (number > (SIZE_MAX >> shift)) return std::nullopt;
    return static_cast<std::size_t>(number) << shift;
}

// A positive number of seconds, or nothing. However large, it stands: "inf"
// (or "infinity", in any case), and a number too large for a double, are
// infinity, no limit. NaN, 0 and negative numbers are refused.
std::optional<double> parse_seconds(const std::string& text) {
    if (text.empty()) return std::nullopt;
    const char first = text[0];
    if ((first < '0' || first > '9') && first != '.' && first != 'i' && first != 'I') return std::nullopt;
    char* end = nullptr;
    const double seconds = std::strtod(text.c_str(), &end);
    if (*end != '\0' || !(seconds > 0)) return std::nullopt;
    return seconds;
}

// --format [-w | -l] FILE...: the arguments after --format. Without -w or
// -l exactly one script; -w rewrites files, so not standard input.
options parse_format_arguments(int argc, const char* const* argv, int next, options read) {
    read.what = action::format;
    if (next < argc && (std::string_view(argv[next]) == "-w" || std::string_view(argv[next]) == "-l")) {
        read.formatting = std::string_view(argv[next]) == "-w" ? format_output::rewrite : format_output::list;
        ++next;
    }
    if (next < argc && std::string_view(argv[next]) == "--") ++next;
    for (; next < argc; ++next) read.format_paths.emplace_back(argv[next]);
    const std::vector<std::string>& paths = read.format_paths;
    // No script, or two where one is printed: the usage line says it all.
    if (paths.empty()) return usage_error(read, {});
    if (read.formatting == format_output::print && paths.size() != 1) return usage_error(read, {});
    for (const std::string& path : paths) {
        if (path.empty()) return usage_error(read, messages::empty_path(read.program));
        if (path == "-" && read.formatting == format_output::rewrite)
            return usage_error(read, messages::cannot_rewrite_standard_input(read.program));
    }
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
        if (argument == "-" || !argument.starts_with('-')) break;  // the script
        if (argument == "-h" || argument == "--help") {
            read.what = action::help;
            return read;
        }
        if (argument == "-v" || argument == "--version") {
            read.what = action::version;
            return read;
        }
        if (argument == "--format") {
            if (next != 1) return usage_error(read, messages::option_must_be_first(read.program, argument));
            return parse_format_arguments(argc, argv, next + 1, std::move(read));
        }
        if (argument == "--lsp") {
            // The editor talks to it through the standard streams: nothing
            // else goes with it.
            if (next != 1 || argc != 2) return usage_error(read, messages::option_stands_alone(read.program, argument));
            read.what = action::lsp;
            return read;
        }
        if (argument == "--check") {
            check = true;
        } else if (argument == "--locate") {
            read.locate = true;
        } else if (argument == "--strict") {
            read.strict = true;
        } else if (argument == "--backtrace") {
            read.backtrace = true;
        } else if (argument == "--memory-limit" && next + 1 < argc) {
            const std::optional<std::size_t> bytes = parse_size(argv[++next]);
            if (!bytes) return usage_error(read, messages::invalid_option_value(read.program, argument, argv[next]));
            read.memory_limit = *bytes;
        } else if (argument == "--time-limit" && next + 1 < argc) {
            const std::optional<double> seconds = parse_seconds(argv[++next]);
            if (!seconds) return usage_error(read, messages::invalid_option_value(read.program, argument, argv[next]));
            read.time_limit = *seconds;
        } else if (argument == "-i") {
            interactive = true;
        } else if (argument == "-e" && next + 1 < argc && !have_text) {
            have_text = true;
            read.source = source_kind::text;
            read.script = argv[++next];
        } else {
            return usage_error(read, option_mistake(read.program, argument, next + 1 < argc, have_text));
        }
    }

    const int operands = argc - next;
    if (have_text) {
        if (operands != 0) return usage_error(read, messages::script_after_text(read.program, argv[next]));
    } else if (operands == 1) {
        read.script = argv[next];
        read.source = read.script == "-" ? source_kind::standard_input : source_kind::file;
    } else if (operands != 0 || !interactive) {
        for (int extra = next + 1; extra < argc; ++extra)
            if (looks_like_option(argv[extra]))
                return usage_error(read, messages::option_after_script(read.program, argv[extra]));
        return usage_error(read, "");
    }
    if (check && interactive)
        return usage_error(read, messages::options_exclude_each_other(read.program, "--check", "-i"));
    read.what = interactive ? action::interactive : check ? action::check : action::run;
    return read;
}

}  // namespace velk::cli
