// velk language server: hover, definition, symbols and completion.
#include "lsp/language_features.h"

#include <set>

#include "lsp/builtin_docs.h"

namespace velk::lsp {
namespace {

using json = nlohmann::json;

// Protocol kinds (CompletionItemKind, SymbolKind).
constexpr int completion_function = 3;
constexpr int completion_variable = 6;
constexpr int symbol_function = 12;
constexpr int symbol_variable = 13;

// Joins the names as a script writes them, "[a, b]", or "[]" for none. The parameters are indexes
// into uses, so the assignment must come from this same outline.
std::string parameter_list(const outline& names, const outline::name_use& assignment) {
    std::string list = "[";
    for (std::size_t i = 0; i < assignment.parameters.size(); ++i) {
        if (i > 0) list += ", ";
        list += names.uses[assignment.parameters[i]].name;
    }
    return list + "]";
}

// The definition whose parameter `parameter` is (its assignment), if it is
// assigned.
const outline::name_use* definition_of(const outline& names, const outline::name_use& parameter) {
    // Parameters are matched by address, not by name, as two functions may both have an "a". The
    // reference passed in must therefore point into names.uses, as the pointers from bindings_of
    // do.
    for (const outline::name_use& use : names.uses)
        if (use.defines_function)
            for (std::size_t index : use.parameters)
                if (&names.uses[index] == &parameter) return &use;
    return nullptr;
}

std::string describe(document& doc, const outline::name_use& binding) {
    const outline& names = doc.names();
    // Positions count lines from 0 and people count from 1. Just the line is used, so the encoding
    // chosen here does not affect the result.
    const std::uint32_t line = doc.lines().position_of(binding.offset, position_encoding::utf8).line + 1;
    std::string text = "line " + std::to_string(line) + ": ";
    if (binding.kind == outline::use_kind::parameter) {
        const outline::name_use* function = definition_of(names, binding);
        text += "a parameter";
        // A function that is not assigned has no name to give, so the text stops at "a parameter".
        if (function)
            text += " of `" + std::string(function->name) + " = " + parameter_list(names, *function) + "{...}`";
        return text;
    }
    text += "`" + std::string(binding.name) + " = ";
    text += binding.defines_function ? parameter_list(names, binding) + "{...}`" : "...`";
    // Block 0 is the whole script. The other wording holds because the bindings come from
    // bindings_of, which keeps those whose block encloses the use.
    text += binding.block == 0 ? " in the script's block" : " in a block around it";
    return text;
}

}  // namespace

// The end is the offset just past the last byte. Both ends are converted separately, since the
// range may cross lines.
json protocol_range(const line_index& lines, std::size_t begin, std::size_t end, position_encoding encoding) {
    const protocol_position from = lines.position_of(begin, encoding);
    const protocol_position to = lines.position_of(end, encoding);
    return {{"start", {{"line", from.line}, {"character", from.character}}},
            {"end", {{"line", to.line}, {"character", to.character}}}};
}

// Shows the possible bindings first and the built-in after them, since a script's binding replaces
// a built-in of the same name. Returns JSON null when no name touches the offset.
json hover(document& doc, std::size_t offset, position_encoding encoding) {
    const outline& names = doc.names();
    const outline::name_use* use = names.use_at(offset);
    if (!use) return nullptr;
    // Looked up from the start of the name, not from the cursor, which may stand just past its
    // last letter.
    const std::vector<const outline::name_use*> bindings = names.bindings_of(use->name, use->offset);
    const builtin_doc* builtin = find_builtin_doc(use->name);
    std::string text;
    if (!bindings.empty()) {
        text += "`" + std::string(use->name) + "` may be bound by (innermost first):\n";
        for (const outline::name_use* binding : bindings) text += "- " + describe(doc, *binding) + "\n";
    }
    if (builtin) {
        if (!text.empty()) text += "\nwhich replaces the built-in:\n";
        text += "```velk\n" + std::string(builtin->signature) + "\n```\n" + std::string(builtin->summary) + "\n";
    }
    if (text.empty())
        text = "`" + std::string(use->name) +
               "`: no block around it assigns it and no function around it has it as a parameter; only the "
               "scope its function is called from can bind it.\n";
    return {{"contents", {{"kind", "markdown"}, {"value", text}}},
            {"range", protocol_range(doc.lines(), use->offset, use->offset + use->length, encoding)}};
}

// Returns all the candidate bindings, innermost first, rather than picking one. No name at the
// offset, or no binding for it, gives an empty array.
json definition(document& doc, const std::string& uri, std::size_t offset, position_encoding encoding) {
    const outline& names = doc.names();
    const outline::name_use* use = names.use_at(offset);
    json places = json::array();
    if (!use) return places;
    for (const outline::name_use* binding : names.bindings_of(use->name, use->offset))
        places.push_back(
            {{"uri", uri},
             {"range", protocol_range(doc.lines(), binding->offset, binding->offset + binding->length, encoding)}});
    return places;
}

json document_symbols(document& doc, position_encoding encoding) {
    const outline& names = doc.names();
    json symbols = json::array();
    for (const outline::name_use& use : names.uses) {
        // Lists assignments in the script's own block; those in nested blocks are left out. A name
        // assigned twice there gives two symbols.
        if (use.kind != outline::use_kind::assignment || use.block != 0) continue;
        // Covers the name alone and serves as both ranges, which meets the protocol's rule that
        // selectionRange lies within range.
        const json range = protocol_range(doc.lines(), use.offset, use.offset + use.length, encoding);
        json symbol = {{"name", use.name},
                       {"kind", use.defines_function ? symbol_function : symbol_variable},
                       {"range", range},
                       {"selectionRange", range}};
        if (use.defines_function) {
            symbol["detail"] = parameter_list(names, use);
            json children = json::array();
            for (std::size_t index : use.parameters) {
                const outline::name_use& parameter = names.uses[index];
                const json place =
                    protocol_range(doc.lines(), parameter.offset, parameter.offset + parameter.length, encoding);
                children.push_back(
                    {{"name", parameter.name}, {"kind", symbol_variable}, {"range", place}, {"selectionRange", place}});
            }
            symbol["children"] = std::move(children);
        }
        symbols.push_back(std::move(symbol));
    }
    return symbols;
}

// Offers the visible names without filtering by what is already typed; that is left to the client.
json completion(document& doc, std::size_t offset) {
    const outline& names = doc.names();
    json items = json::array();
    // Script names already offered, so that a built-in with the same name is not listed a second
    // time.
    std::set<std::string> offered;
    for (const outline::name_use* binding : names.visible_at(offset)) {
        // The name being typed is not yet a binding.
        if (offset >= binding->offset && offset <= binding->offset + binding->length) continue;
        offered.insert(std::string(binding->name));
        const bool function = binding->defines_function;
        items.push_back({{"label", binding->name},
                         {"kind", function ? completion_function : completion_variable},
                         {"detail", binding->kind == outline::use_kind::parameter ? std::string("parameter")
                                    : function                                    ? parameter_list(names, *binding)
                                                                                  : std::string("variable")}});
    }
    for (const builtin_doc& builtin : builtin_docs) {
        if (offered.contains(std::string(builtin.name))) continue;
        items.push_back({{"label", builtin.name},
                         {"kind", completion_function},
                         {"detail", builtin.signature},
                         {"documentation", builtin.summary}});
    }
    // Marked complete because the list was not cut by the typed prefix, so the client can narrow
    // it without asking again.
    return {{"isIncomplete", false}, {"items", std::move(items)}};
}

}  // namespace velk::lsp
