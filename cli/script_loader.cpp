// velk command line: reading the script the options name.
#include "cli/script_loader.h"

#include <utility>

#include "cli/source_file.h"

namespace velk::cli {

void blank_interpreter_line(std::string& text) {
    if (text.starts_with("#!")) text.erase(0, text.find('\n'));
}

std::optional<script> load_script(const options& given) {
    std::optional<std::string> text;
    std::string name;
    switch (given.source) {
    case source_kind::text: return script{given.script, "<command line>"};
    case source_kind::file:
        text = read_source_file(given.script.c_str());
        name = given.script;
        break;
    case source_kind::standard_input:
        text = read_standard_input();
        name = "<stdin>";
        break;
    case source_kind::none: return std::nullopt;
    }
    if (!text) return std::nullopt;
    blank_interpreter_line(*text);
    return script{std::move(*text), std::move(name)};
}

}  // namespace velk::cli
