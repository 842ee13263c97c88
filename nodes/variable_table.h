// velk node model: the variables of a scope, a table from name to bound value
// (or nothing, for a parameter that received nothing), kept in byte order of
// the names. Scopes hold few names, so a sorted vector beats a tree here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "nodes/node_ref.h"

namespace velk {

struct binding {
    std::string name;
    node_ref value;  // empty: the binding holds nothing
};

class variable_table {
public:
    binding* find(std::string_view name) {
        if (entries_.size() <= linear_limit) {
            for (binding& entry : entries_)
                if (same_name(entry.name, name)) return &entry;
            return nullptr;
        }
        auto it = lower_bound(name);
        return it != entries_.end() && it->name == name ? &*it : nullptr;
    }

    // The binding of `name`, created empty if the table has none.
    binding& find_or_add(std::string_view name) {
        auto it = lower_bound(name);
        if (it != entries_.end() && it->name == name) return *it;
        return *entries_.insert(it, binding{std::string(name), node_ref()});
    }

    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }
    auto begin() { return entries_.begin(); }
    auto end() { return entries_.end(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

private:
    static constexpr std::size_t linear_limit = 8;

    // Most names differ in length or first byte; settle those without memcmp.
    static bool same_name(const std::string& bound, std::string_view wanted) {
        if (bound.size() != wanted.size()) return false;
        for (std::size_t i = 0; i < wanted.size(); ++i)
            if (bound[i] != wanted[i]) return false;
        return true;
    }

    std::vector<binding>::iterator lower_bound(std::string_view name) {
        auto it = entries_.begin();
        auto count = entries_.end() - it;
        while (count > 0) {
            auto half = count / 2;
            if (std::string_view(it[half].name) < name) {
                it += half + 1;
                count -= half + 1;
            } else {
                count = half;
            }
        }
        return it;
    }

    std::vector<binding> entries_;
};

}  // namespace velk
