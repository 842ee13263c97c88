// velk node model: the variables of a scope, a table from name to bound value
// (or nothing, for a parameter that received nothing), kept in byte order of
// the names. Scopes hold few names, so a sorted vector beats a tree here.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "nodes/node_pool.h"
#include "nodes/node_ref.h"

namespace velk {

// A name prepared for comparison: its first eight bytes packed into one
// integer, so that short names (nearly all) compare as two integers, and its
// bit in the tables' filters.
struct name_key {
    name_key() = default;
    explicit name_key(std::string_view name) {
        std::memcpy(&head, name.data(), name.size() < sizeof head ? name.size() : sizeof head);
        filter_bit = std::uint64_t{1} << (((head ^ name.size()) * 0x9E3779B97F4A7C15u) >> 58);
    }

    std::uint64_t head = 0;
    std::uint64_t filter_bit = 1;
};

// A name to look up, with its key made once (by the node that names it).
struct lookup_name {
    std::string_view text;
    name_key key;

    bool matches(const std::string& other, std::uint64_t other_head) const {
        constexpr std::size_t packed = sizeof key.head;
        return key.head == other_head && other.size() == text.size() &&
               (text.size() <= packed ||
                std::memcmp(other.data() + packed, text.data() + packed, text.size() - packed) == 0);
    }
};

struct binding {
    binding(std::string_view bound_name, node_ref bound_value)
        : name(bound_name), value(std::move(bound_value)), head(name_key(bound_name).head) {}

    std::string name;
    node_ref value;  // empty: the binding holds nothing
    std::uint64_t head;
};

class variable_table {
    using entry_list = std::vector<binding, node_pool::allocator<binding>>;

public:
    binding* find(std::string_view name) { return find(lookup_name{name, name_key(name)}); }

    binding* find(const lookup_name& name) {
        if (!(filter_ & name.key.filter_bit)) return nullptr;
        if (entries_.size() <= linear_limit) {
            for (binding& entry : entries_)
                if (name.matches(entry.name, entry.head)) return &entry;
            return nullptr;
        }
        auto it = lower_bound(name.text);
        return it != entries_.end() && it->name == name.text ? &*it : nullptr;
    }

    // The binding of `name`, created empty if the table has none.
    binding& find_or_add(std::string_view name) {
        auto it = lower_bound(name);
        if (it != entries_.end() && it->name == name) return *it;
        filter_ |= name_key(name).filter_bit;
        return *entries_.insert(it, binding(name, node_ref()));
    }

    void reserve(std::size_t count) { entries_.reserve(count); }
    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }
    auto begin() { return entries_.begin(); }
    auto end() { return entries_.end(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

private:
    static constexpr std::size_t linear_limit = 8;


    entry_list::iterator lower_bound(std::string_view name) {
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

    entry_list entries_;
    // One bit for each name ever bound here (names are never unbound): a
    // lookup whose bit is clear skips the table without comparing names.
    std::uint64_t filter_ = 0;
};

}  // namespace velk
