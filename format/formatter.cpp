// velk formatter: the entry. The parser reads the script first, as
// `velk --check` does, and only a script without a syntax error is laid
// out again. Nothing of the text is lost: a first line starting with "#!",
// and the bytes after a "}" that ends the script or after a zero byte (which
// velk does not read), are kept as they are.
#include "format/formatter.h"

#include <charconv>

#include "format/layout_tree.h"
#include "format/layout_writer.h"
#include "parser/parser.h"
#include "runtime/diagnostics.h"
#include "runtime/large_stack.h"
#include "runtime/messages.h"
#include "runtime/stack_guard.h"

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

// The script's statements laid out, then what velk does not read, as it is.
void format_text(std::string_view script, std::string_view unread_after_zero, format_result& result) {
    std::vector<syntax_diagnostic>& found = result.diagnostics;
    {
        diagnostic_collector collector(found);
        diagnostic_stream diagnostics(collector);
        diagnostics.set_source_name("-");
        core::source_reader reader(script, diagnostics, 1, true);
        reader.read_block();
    }
    if (!stack_guard::tripped() && found.empty()) {
        piece tree;
        std::size_t end = 0;
        if (read_layout_tree(script, tree, end) && write_script(tree, result.text)) {
            result.formatted = true;
            if (end != std::string_view::npos) {
                // A "}" ended the script: it and the rest stay as they are.
                result.text += '}';
                const std::string_view rest = script.substr(end);
                result.text += rest.empty() ? std::string_view("\n") : rest;
            }
            result.text += unread_after_zero;
            return;
        }
    }
    result.text.clear();
    if (stack_guard::tripped()) {
        syntax_diagnostic overflow;
        std::string_view line = messages::stack_overflow;
        line.remove_suffix(1);
        overflow.message = std::string(line);
        found.push_back(std::move(overflow));
    }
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
    run_on_large_stack([&] { format_text(script, unread, result); });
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
