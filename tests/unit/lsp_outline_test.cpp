// Unit test of the language server's outline (lsp/outline.h) against the
// parser: for every golden case and example that parses without a syntax
// error, the outline finds the same calls, references and assignments, at
// the same places, as the parser's tree holds. The outline reads the text by
// the parser's rules on its own; this is what keeps the two the same.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "lsp/outline.h"
#include "lsp/text_positions.h"
#include "nodes/composite_tokens.h"
#include "nodes/leaf_tokens.h"
#include "parser/parser.h"
#include "runtime/diagnostics.h"

#ifndef VELK_SOURCE_DIR
#error "VELK_SOURCE_DIR must be defined by the build"
#endif

namespace {

using velk::lsp::outline;
namespace core = velk::core;

// What a name in the code is, its spelling, line and byte column.
using name_place = std::tuple<outline::use_kind, std::string, std::uint32_t, std::uint32_t>;

class discarding_sink final : public velk::text_sink {
public:
    void write(std::string_view) override {}
};

std::multiset<name_place> names_in_tree(const core::token_body& script) {
    std::multiset<name_place> found;
    std::vector<const core::CVelkToken*> work = {&script};
    while (!work.empty()) {
        const core::CVelkToken* node = work.back();
        work.pop_back();
        if (!node) continue;
        switch (node->kind_code) {
        case core::KIND_VARNAME: {
            const auto& reference = static_cast<const core::token_varname&>(*node);
            found.emplace(outline::use_kind::reference, reference.var_name, reference.where.line,
                          reference.where.column);
            break;
        }
        case core::KIND_FNCALL: {
            const auto& call = static_cast<const core::token_fncall&>(*node);
            found.emplace(outline::use_kind::call, call.callee_name, call.where.line, call.where.column);
            for (const core::node_ptr& argument : call.arguments) work.push_back(argument.get());
            break;
        }
        case core::KIND_ASSIGN: {
            const auto& assignment = static_cast<const core::token_assign&>(*node);
            found.emplace(outline::use_kind::assignment, assignment.target_name, assignment.where.line,
                          assignment.where.column);
            work.push_back(assignment.source_node.get());
            break;
        }
        case core::KIND_BODY:
            for (const core::node_ptr& statement : static_cast<const core::token_body&>(*node).statements)
                work.push_back(statement.get());
            break;
        case core::KIND_FNDEF: work.push_back(static_cast<const core::token_fndef&>(*node).block.get()); break;
        default: break;
        }
    }
    return found;
}

std::multiset<name_place> names_in_outline(std::string_view text) {
    const outline names = velk::lsp::read_outline(text);
    const velk::lsp::line_index lines(text);
    std::multiset<name_place> found;
    for (const outline::name_use& use : names.uses) {
        if (use.kind == outline::use_kind::parameter) continue;  // the tree keeps no places for them
        const velk::lsp::protocol_position at = lines.position_of(use.offset, velk::lsp::position_encoding::utf8);
        found.emplace(use.kind, std::string(use.name), at.line + 1, at.character + 1);
    }
    return found;
}

TEST(LspOutline, FindsTheNamesTheParserFinds) {
    const std::filesystem::path root(VELK_SOURCE_DIR);
    std::vector<std::filesystem::path> scripts;
    for (const auto& folder : {root / "tests" / "golden", root / "examples"})
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            if (entry.path().extension() == ".vlk" && entry.file_size() < (std::size_t{256} << 10) &&
                entry.path().parent_path().filename() != "limit")
                scripts.push_back(entry.path());
    std::size_t compared = 0;
    for (const std::filesystem::path& script : scripts) {
        std::ifstream file(script, std::ios::binary);
        std::stringstream read;
        read << file.rdbuf();
        std::string text = read.str();
        // The parser stops at a zero byte, as velk reads a script.
        text = text.substr(0, text.find('\0'));
        discarding_sink sink;
        velk::diagnostic_stream diagnostics(sink);
        const core::owned<core::token_body> tree = core::parse_script(text, diagnostics);
        if (diagnostics.count() > 0) continue;  // the parser drops what failed to read
        SCOPED_TRACE(script.string());
        EXPECT_EQ(names_in_outline(text), names_in_tree(*tree));
        ++compared;
    }
    // The corpus holds about ninety scripts without syntax errors; a
    // handful would mean the glob or the reading went wrong.
    EXPECT_GT(compared, 50u);
}

}  // namespace
