// velk formatter: the entry. The parser reads the script first, as
// `velk --check` does, and only a script without a syntax error is laid
// out again. Nothing of the text is lost: a first line starting with "#!",
// and the bytes after a "}" that ends the script or after a zero byte (which
// velk does not read), are kept as they are.
#include "format/formatter.h"

#include <charconv>
#include <new>

#include "format/layout_tree.h"
#include "format/layout_writer.h"
#include "format/meaning.h"
#include "parser/parser.h"
#include "runtime/diagnostics.h"
#include "runtime/large_stack.h"
#include "runtime/messages.h"
#include "runtime/node_pool.h"
#include "runtime/stack_guard.h"
#include "velk/velk.h"

namespace velk::format {
namespace {

// Every line the parser reports is one write; with the source named "-",
// a placed line reads "-:LINE:COLUMN: MESSAGE\n".
class diagnostic_collector final : public text_sink {
public:
    explicit diagnostic_collector(std::vector<syntax_diagnostic>& found) : found_(found) {}
    void write(std::string_view line) override {
        syntax_diagnostic d;
        if (line.ends_with('\n')) line.remove_suffix(1);
        if (line.starts_with("-:")) {
            const char* at = line.data() + 2;
            const char* end = line.data() + line.size();
            auto [after_line, e1] = std::from_chars(at, end, d.line);
            auto [after_column, e2] = std::from_chars(after_line + 1, end, d.column);
            line.remove_prefix(static_cast<std::size_t>(after_column - line.data()) + 2);
        }
        d.message = std::string(line);
        found_.push_back(std::move(d));
    }

private:
    std::vector<syntax_diagnostic>& found_;
};

std::string placed_lines(const std::vector<syntax_diagnostic>& found, std::string_view name) {
    std::string text;
    for (const syntax_diagnostic& d : found) {
        if (d.line != 0) {
            text += name;
            text += ':' + std::to_string(d.line) + ':' + std::to_string(d.column) + ": ";
        }
        text += d.message;
        text += '\n';
    }
    return text;
}

class discarding_sink final : public text_sink {
public:
    void write(std::string_view) override {}
};

// Reads `script` as --check does, reporting to `sink`; the fingerprint of
// what it means, and whether it read without a diagnostic.
bool read_meaning(std::string_view script, text_sink& sink, std::uint64_t& meaning) {
    diagnostic_stream diagnostics(sink);
    diagnostics.set_source_name("-");
    core::source_reader reader(script, diagnostics, 1, true);
    const core::owned<core::token_body> tree = reader.read_block();
    meaning = meaning_fingerprint(*tree);
    return diagnostics.count() == 0 && !stack_guard::tripped();
}

std::string without_line_feed(std::string_view line) { return std::string(line.substr(0, line.size() - 1)); }

// The stack or the memory ran out while reading or writing the layout:
// nothing is formatted, and the fatal line is the one --check would write.
void overflowed(format_result& result) {
    result.formatted = false;
    result.text.clear();
    const std::string_view fatal =
        node_pool::budget::exceeded() || !stack_guard::tripped() ? messages::out_of_memory : messages::stack_overflow;
    result.diagnostics.push_back({0, 0, without_line_feed(fatal)});
}

// The script's statements laid out, then what velk does not read, as it is.
void format_text(std::string_view script, std::string_view unread_after_zero, format_result& result) {
    diagnostic_collector collector(result.diagnostics);
    std::uint64_t meaning = 0;
    if (!read_meaning(script, collector, meaning)) {
        if (stack_guard::tripped()) overflowed(result);
        return;
    }
    std::size_t end = 0;
    {
        piece tree;
        read_layout_tree(script, tree, end);
        write_script(tree, result.text);
    }
    // Load-bearing (formatting never changes what a script does): the layout
    // must read back, without a diagnostic, as the same tree; if it ever did
    // not, the script is left as it is.
    discarding_sink discard;
    std::uint64_t formatted_meaning = 0;
    if (!read_meaning(result.text, discard, formatted_meaning) || formatted_meaning != meaning) {
        if (stack_guard::tripped()) return overflowed(result);
        result.text.clear();
        result.diagnostics.push_back({0, 0, without_line_feed(messages::format_changes_meaning)});
        return;
    }
    result.formatted = true;
    if (end != std::string_view::npos) {
        // A "}" ended the script: it and the rest stay as they are.
        result.text += '}';
        const std::string_view rest = script.substr(end);
        result.text += rest.empty() ? std::string_view("\n") : rest;
    }
    result.text += unread_after_zero;
}

}  // namespace

format_result format_script(std::string_view source, std::string_view name) {
    format_result result;
    // A first line starting with "#!" is velk's to skip: its bytes are kept
    // and read as blanks, its line feed keeps the lines' numbers.
    std::string_view kept_first_line;
    std::string blanked;
    std::string_view text = source;
    if (source.starts_with("#!")) {
        const std::size_t feed = source.find('\n');
        kept_first_line = source.substr(0, feed == std::string_view::npos ? source.size() : feed);
        text = source.substr(kept_first_line.size());
    }
    const std::size_t zero = text.find('\0');
    const std::string_view script = text.substr(0, zero);
    const std::string_view unread = zero == std::string_view::npos ? std::string_view() : text.substr(zero);
    run_on_large_stack([&] {
        // Bounded as --check is by default, so that a script too large to
        // check is refused with the same line rather than taking all memory.
        node_pool::budget memory(interpreter::default_memory_limit);
        bool ran_out = false;
        try {
            node_pool::charge(script.size());
            format_text(script, unread, result);
        } catch (const std::bad_alloc&) {
            ran_out = true;
        }
        const bool fatal_line_given = !result.diagnostics.empty() && result.diagnostics.back().line == 0;
        if ((ran_out || node_pool::budget::exceeded()) && !fatal_line_given) overflowed(result);
    });
    if (result.formatted && !kept_first_line.empty()) {
        std::string whole(kept_first_line);
        whole += '\n';
        whole += result.text;
        result.text = std::move(whole);
    }
    result.diagnostic_text = placed_lines(result.diagnostics, name);
    return result;
}

}  // namespace velk::format
