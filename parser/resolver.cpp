// velk parser: the resolver. Assignments bind in the block they run in: the
// nearest block that holds them as a statement or inside the arguments of a
// call. Blocks and definitions start scopes of their own; the right-hand side
// of an assignment is never run where it is written (a definition there
// becomes a function value with its own blocks).
#include "parser/resolver.h"

#include <algorithm>
#include <vector>

#include "nodes/leaf_tokens.h"
#include "runtime/stack_guard.h"

namespace velk::core {
namespace {

// Blocks with more names than this get a hashed index of their slots.
constexpr std::size_t indexed_block_size = 8;

class resolver {
public:
    explicit resolver(symbol_table& symbols) : symbols_(symbols) {}

    void resolve_unit_top(token_body& top, const token_fndef* definition = nullptr) {
        const std::uint32_t id = ++unit_count_;
        std::uint32_t next_index = 1;
        top.enclosing = nullptr;
        top.unit_index = 0;
        std::vector<symbol> names;
        if (definition) names = definition->frame_names;
        const unit current{id, &next_index, definition, &names};
        walk_unit(top, current);
        top.unit_size = next_index;
        std::sort(names.begin(), names.end());
        names.erase(std::unique(names.begin(), names.end()), names.end());
        top.unit_names = std::move(names);
    }

private:
    struct unit {
        std::uint32_t id;
        std::uint32_t* next_index;
        const token_fndef* definition;  // null for the script
        std::vector<symbol>* names;     // every name the unit binds
    };
    struct binder {
        std::uint32_t unit_id;
        slot_address where;
    };

    struct task {
        CVelkToken* node;   // what to visit, or the block to close when `closing`
        token_body* block;  // the block the node runs in
        bool closing;
    };

    // Walks the blocks of one function (or of the script) with a work list,
    // not recursion, so that blocks nested as deep as the parser reads them
    // cost no native stack here. Only a definition starts a nested walk.
    void walk_unit(token_body& top, const unit& current) {
        std::vector<task> tasks;
        auto open = [&](token_body& block) {
            open_block(block, current);
            if (!block.assigns.empty()) tasks.push_back({&block, &block, true});
            for (auto it = block.statements.rbegin(); it != block.statements.rend(); ++it)
                tasks.push_back({it->get(), &block, false});
        };
        open(top);
        while (!tasks.empty()) {
            if (stack_guard::trip_if_exhausted()) return;
            const task next = tasks.back();
            tasks.pop_back();
            if (next.closing) {
                close_block(static_cast<token_body&>(*next.node));
                continue;
            }
            switch (next.node->kind_code) {
            case KIND_VARNAME: {
                auto& reference = static_cast<token_varname&>(*next.node);
                resolve_site(reference.site, reference.var_name, current);
                break;
            }
            case KIND_FNCALL: {
                auto& call = static_cast<token_fncall&>(*next.node);
                resolve_site(call.site, call.callee_name, current);
                call.has_if_form = has_if_form(call.arguments);
                for (auto it = call.arguments.rbegin(); it != call.arguments.rend(); ++it)
                    tasks.push_back({it->get(), next.block, false});
                break;
            }
            case KIND_ASSIGN: resolve_assignment(static_cast<token_assign&>(*next.node), current); break;
            case KIND_BODY: {
                auto& nested = static_cast<token_body&>(*next.node);
                nested.enclosing = next.block;
                open(nested);
                break;
            }
            default: break;  // literals; a definition here is never run
            }
        }
    }

    void open_block(token_body& block, const unit& current) {
        for (const node_ptr& statement : block.statements) collect(*statement, block);
        // Only a block that binds names needs a table of its own; one that
        // binds none runs in its enclosing block's table.
        if (block.enclosing)
            block.unit_index = block.assigns.empty() ? block.enclosing->unit_index : (*current.next_index)++;
        for (symbol name : block.assigns) slot_of_symbol_[name] = -1;
        if (block.assigns.size() > indexed_block_size) {
            block.slot_index = std::make_unique<std::unordered_map<symbol, std::uint32_t>>();
            for (std::uint32_t i = 0; i < block.assigns.size(); ++i) block.slot_index->emplace(block.assigns[i], i);
        }
        current.names->insert(current.names->end(), block.assigns.begin(), block.assigns.end());
        for (std::uint32_t i = 0; i < block.assigns.size(); ++i) {
            binders_[block.assigns[i]].push_back({current.id, {block.unit_index, i}});
            symbols_.note_bound_outside_root(block.assigns[i]);
        }
    }

    void close_block(token_body& block) {
        for (symbol name : block.assigns) binders_[name].pop_back();
    }

    symbol intern(const std::string& name) {
        const symbol id = symbols_.intern(name);
        if (binders_.size() <= id) {
            binders_.resize(id + 1);
            slot_of_symbol_.resize(id + 1, -1);
        }
        return id;
    }

    // Adds the targets of the assignments that run in `block`. Load-bearing
    // (a block can hold a binding of a name only if it assigns it): these
    // are the only names its table has slots for.
    void collect(CVelkToken& node, token_body& block) {
        if (stack_guard::trip_if_exhausted()) return;
        if (node.kind_code == KIND_ASSIGN) {
            auto& assignment = static_cast<token_assign&>(node);
            const symbol name = intern(assignment.target_name);
            if (slot_of_symbol_[name] < 0) {
                slot_of_symbol_[name] = static_cast<std::int32_t>(block.assigns.size());
                block.assigns.push_back(name);
            }
            assignment.site.own_slot = static_cast<std::uint32_t>(slot_of_symbol_[name]);
        } else if (node.kind_code == KIND_FNCALL) {
            for (const node_ptr& argument : static_cast<token_fncall&>(node).arguments) collect(*argument, block);
        }
    }

    void resolve_site(name_site& site, const std::string& name, const unit& current) {
        site.name = intern(name);
        site.candidates.clear();
        const std::vector<binder>& stack = binders_[site.name];
        for (auto it = stack.rbegin(); it != stack.rend() && it->unit_id == current.id; ++it)
            site.candidates.push_back(it->where);
        site.frame_slot = current.definition ? current.definition->frame_slot_of(site.name) : -1;
    }

    void resolve_assignment(token_assign& assignment, const unit& current) {
        resolve_site(assignment.site, assignment.target_name, current);
        if (assignment.source_node && assignment.source_node->kind_code == KIND_FNDEF)
            resolve_definition(static_cast<token_fndef&>(*assignment.source_node));
    }

    void resolve_definition(token_fndef& definition) {
        definition.frame_names.clear();
        definition.param_slots.clear();
        for (const std::string& name : definition.param_names) {
            const symbol id = intern(name);
            symbols_.note_bound_outside_root(id);
            int slot = definition.frame_slot_of(id);
            if (slot < 0) {
                slot = static_cast<int>(definition.frame_names.size());
                definition.frame_names.push_back(id);
            }
            definition.param_slots.push_back(static_cast<std::uint32_t>(slot));
        }
        resolve_unit_top(*definition.block, &definition);
    }

    symbol_table& symbols_;
    std::vector<std::vector<binder>> binders_;
    std::vector<std::int32_t> slot_of_symbol_;
    std::uint32_t unit_count_ = 0;
};

}  // namespace

void resolve_script(token_body& script, symbol_table& symbols) { resolver(symbols).resolve_unit_top(script); }

}  // namespace velk::core
