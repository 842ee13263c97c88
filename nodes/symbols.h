// velk node model: symbols, the names of a script interned to small integers
// when it is parsed, so that scopes compare and index names as integers.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "runtime/node_pool.h"

namespace velk::core {

using symbol = std::uint32_t;

class symbol_table {
public:
    symbol intern(std::string_view name) {
        auto found = ids_.find(std::string(name));
        if (found != ids_.end()) return found->second;
        const auto id = static_cast<symbol>(names_.size());
        names_.emplace_back(name);
        ids_.emplace(names_.back(), id);
        bound_outside_root_.push_back(0);
        return id;
    }
    // The symbol of a name, or none() if no script or host ever used it.
    symbol find(std::string_view name) const {
        auto found = ids_.find(std::string(name));
        return found == ids_.end() ? none() : found->second;
    }
    static constexpr symbol none() { return UINT32_MAX; }
    std::size_t size() const { return names_.size(); }
    const std::string& name(symbol id) const { return names_[id]; }

    // Whether some code can bind the name in a scope other than the root (it
    // is assigned or is a parameter somewhere). A name that no code binds is
    // found in the root or nowhere, whatever the chain of scopes.
    bool may_be_bound_outside_root(symbol id) const { return bound_outside_root_[id] != 0; }
    void note_bound_outside_root(symbol id) { bound_outside_root_[id] = 1; }

private:
    // Over the pool, so that the memory limit counts a script's names as it
    // counts its tree (a script of a million names holds a million here).
    node_pool::vector<std::string> names_;
    std::unordered_map<std::string, symbol, std::hash<std::string>, std::equal_to<std::string>,
                       node_pool::allocator<std::pair<const std::string, symbol>>>
        ids_;
    node_pool::vector<std::uint8_t> bound_outside_root_;
};

}  // namespace velk::core
