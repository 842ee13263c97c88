// velk node model: token_body, a block of statements. Run, a block is also a
// scope; its bindings live in a block_instance (see closure.h), one for each
// function value that holds the block, so the code itself stays immutable.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "nodes/lookup_cache.h"
#include "nodes/symbols.h"
#include "nodes/token.h"
#include "runtime/node_pool.h"

namespace velk::core {

class token_body final : public CVelkToken {
public:
    token_body() : CVelkToken(KIND_BODY), serial(next_serial()) {}
    value clone(scope_link& scope) const override;
    std::string to_string() const override;
    bool is_true() const override { return !statements.empty(); }

    node_list statements;

    // Filled by the resolver for blocks that can run. The names the block
    // can bind (the targets of assignments run in it); a name's slot in the
    // block's table is its position here.
    node_pool::vector<symbol> assigns;
    // The block this one was written in, within the same function; null for
    // the top block of a function or of the script.
    const token_body* enclosing = nullptr;
    // This block's index among the blocks of its function (0 for the top).
    std::uint32_t unit_index = 0;
    // For a top block: how many blocks its function holds.
    std::uint32_t unit_size = 1;
    // What only some blocks need, kept out of line: a block's size is what
    // each level of deeply nested text costs.
    struct tables {
        // For a top block: every name some scope of its function can bind
        // (the assignments of all its blocks and the parameters), sorted. A
        // lookup of any other name passes over all the scopes of the
        // function at once.
        node_pool::vector<symbol> unit_names;
        // For a top block, the chains of candidates of its unit (nodes/
        // lookup_cache.h): for each block that binds names, by unit_index,
        // the number of its first slot among the unit's (slot i's is that
        // plus i); for each slot so numbered, the next candidate outward.
        node_pool::vector<std::uint32_t> first_link;
        node_pool::vector<candidate> next_candidate;
        // For a block that binds many names: an index of `assigns`.
        std::unordered_map<symbol, std::uint32_t> slot_index;
    };
    // Made by the resolver for top blocks and blocks that bind many names.
    std::unique_ptr<tables> extra;
    // For a top block: the candidate after `at` in its chain.
    const candidate& next_candidate(const candidate& at) const { return extra->next_candidate[at.link]; }
    bool unit_may_bind(symbol name) const {
        return extra && std::binary_search(extra->unit_names.begin(), extra->unit_names.end(), name);
    }

    // Unique among all blocks ever made, so that a cache keyed by it cannot
    // mistake a new block for a deleted one at the same address.
    const std::uint64_t serial;

    // The slot of `name` in this block's table, or -1.
    int slot_of(symbol name) const {
        if (extra && !extra->slot_index.empty()) {
            auto found = extra->slot_index.find(name);
            return found == extra->slot_index.end() ? -1 : static_cast<int>(found->second);
        }
        for (std::size_t i = 0; i < assigns.size(); ++i)
            if (assigns[i] == name) return static_cast<int>(i);
        return -1;
    }

private:
    static std::uint64_t next_serial() {
        static std::atomic<std::uint64_t> counter{0};
        return counter.fetch_add(1, std::memory_order_relaxed) + 1;
    }
};

}  // namespace velk::core
