// velk language server: the outline of a document, the names in it and the
// blocks they live in, for hover, definition, symbols and completion.
//
// It is read with the parser's rules (parser/parser.cpp: strings, integers,
// blocks, parameter lists, calls, assignments, and where a "}" closes a
// block), but it keeps the names of constructs the parser gives up on, so
// that a line being typed (a call not yet closed) still has its names. Where
// a name can be bound follows the resolver's rule: a block can hold a
// binding of a name only if it assigns it (an assignment binds in the block
// it runs in, one inside a call's arguments too), and a function's frame
// holds its parameters. So the bindings that may hold a name at a place are
// the assignments of it in the blocks enclosing the place and the
// parameters of the definitions enclosing it, innermost first.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace velk::lsp {

struct outline {
    struct block {
        std::size_t begin;   // the "{" (0 for the script's own block)
        std::size_t end;     // the "}" that closes it, or the end of the text
        std::size_t parent;  // index of the enclosing block (itself for the script's)
        std::size_t depth;   // 0 for the script's block
    };
    enum class use_kind { reference, call, assignment, parameter };
    struct name_use {
        // A view of the document's text, which outlives its outline, or of
        // `spelled_apart`.
        std::string_view name;
        std::size_t offset;  // of its first byte
        std::size_t length;  // bytes it spans (a parameter name may hold blanks)
        use_kind kind;
        // The block it is in; for a parameter, the block of its definition.
        std::size_t block;
        // For an assignment whose right-hand side is a definition: that
        // definition's parameters (indexes into `uses`).
        bool defines_function = false;
        std::vector<std::size_t> parameters;
    };
    std::vector<block> blocks;   // in the order their "{" appear; [0] is the script's
    std::vector<name_use> uses;  // in the order they appear
    // Parameter names written with blanks inside ("[a b]" is "ab").
    std::deque<std::string> spelled_apart;

    bool encloses(std::size_t block_index, std::size_t offset) const {
        const block& b = blocks[block_index];
        return block_index == 0 ? offset <= b.end : offset > b.begin && offset <= b.end;
    }
    // The use spanning `offset` (or ending right at it), if any.
    const name_use* use_at(std::size_t offset) const;
    // The assignments and parameters that may hold `name` at `offset`,
    // innermost first.
    std::vector<const name_use*> bindings_of(std::string_view name, std::size_t offset) const;
    // Every binding that may be seen at `offset` (one per name, the innermost).
    std::vector<const name_use*> visible_at(std::size_t offset) const;
};

// The outline refers to `text`, which must outlive it.
outline read_outline(std::string_view text);

}  // namespace velk::lsp
