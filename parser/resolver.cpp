// velk parser: the resolver. Assignments bind in the block they run in: the
// nearest block that holds them as a statement or inside the arguments of a
// call. Blocks and definitions start scopes of their own; the right-hand side
// of an assignment is never run where it is written (a definition there
// becomes a function value with its own blocks).
#include "parser/resolver.h"

#include <algorithm>
#include <vector>

#include "nodes/leaf_tokens.h"
#include "runtime/build_kind.h"
#include "runtime/stack_guard.h"

namespace velk::core {
namespace {

// Blocks with more names than this, and definitions with more parameters,
// get a hashed index of their slots.
constexpr std::size_t indexed_block_size = 8;

class resolver {
public:
    explicit resolver(symbol_table& symbols) : symbols_(symbols) {}

    // Resolves the script and every definition in it with one work list, not
    // recursion, so that blocks, calls and definitions nested as deep as the
    // parser reads them cost no native stack here. A definition's unit is
    // resolved where it is met, before the rest of the unit it is written
    // in, as a recursive walk would.
    void resolve_script(token_body& top) {
        begin_unit(top, nullptr);
        while (!tasks_.empty()) {
            // Stands for the interrupt and the time limit: resolving a long
            // script stops on them as parsing it does.
            if (stack_guard::trip_if_exhausted()) return;
            const task next = tasks_.back();
            tasks_.pop_back();
            switch (next.what) {
            case task::visit: visit(next); break;
            case task::statements: visit_next(static_cast<token_body&>(*next.node).statements, next); break;
            case task::arguments: visit_next(static_cast<token_fncall&>(*next.node).arguments, next); break;
            case task::close_block: close_block(static_cast<token_body&>(*next.node)); break;
            case task::close_unit: close_unit(static_cast<token_body&>(*next.node)); break;
            }
        }
    }

private:
    struct unit {
        std::uint32_t id;
        std::uint32_t next_index;
        token_fndef* definition;          // null for the script
        node_pool::vector<symbol> names;  // every name the unit binds
        // The chains of candidates (token_body::tables): the first link of
        // each block that binds names, and the link of each slot.
        node_pool::vector<std::uint32_t> first_link;
        node_pool::vector<candidate> next_candidate;
    };
    struct binder {
        std::uint32_t unit_id;
        candidate block;
    };

    // Load-bearing (the resolver's memory is bounded by the nesting, not
    // the width, of the script): a block's statements and a call's
    // arguments are one task each, which visits them one at a time, not a
    // task for each.
    struct task {
        enum kind_t : std::uint8_t { visit, statements, arguments, close_block, close_unit };
        CVelkToken* node;    // what to visit, the block or call whose list to go on with, or what to close
        token_body* block;   // the block the node runs in
        std::uint32_t next;  // for a list: the index of the next node to visit
        kind_t what;
    };

    // The unit being walked: units are opened and closed in the order of a
    // recursive walk, so it is always the newest.
    unit& current() { return units_.back(); }

    void begin_unit(token_body& top, token_fndef* definition) {
        units_.push_back(
            {++unit_count_, 1, definition, definition ? definition->frame_names : node_pool::vector<symbol>(), {}, {}});
        top.enclosing = nullptr;
        top.unit_index = 0;
        tasks_.push_back({&top, nullptr, 0, task::close_unit});
        open(top);
    }

    void close_unit(token_body& top) {
        unit& done = current();
        top.unit_size = done.next_index;
        node_pool::vector<symbol>& names = done.names;
        std::sort(names.begin(), names.end());
        names.erase(std::unique(names.begin(), names.end()), names.end());
        if (!top.extra) top.extra = std::make_unique<token_body::tables>();
        top.extra->unit_names = std::move(names);
        VELK_ASSERT(done.first_link.size() == top.unit_size);
        top.extra->first_link = std::move(done.first_link);
        top.extra->next_candidate = std::move(done.next_candidate);
        units_.pop_back();
    }

    void open(token_body& block) {
        open_block(block, current());
        if (!block.assigns.empty()) tasks_.push_back({&block, &block, 0, task::close_block});
        if (!block.statements.empty()) tasks_.push_back({&block, &block, 0, task::statements});
    }

    // Visits the next node of `list` (a block's statements or a call's
    // arguments), after which the task goes on with the one after it.
    template <class List>
    void visit_next(const List& list, task going_on) {
        CVelkToken* node = list[going_on.next].get();
        if (++going_on.next < list.size()) tasks_.push_back(going_on);
        tasks_.push_back({node, going_on.block, 0, task::visit});
    }

    void visit(const task& next) {
        switch (next.node->kind_code) {
        case KIND_VARNAME: {
            auto& reference = static_cast<token_varname&>(*next.node);
            resolve_site(reference.site, reference.var_name, current());
            break;
        }
        case KIND_FNCALL: {
            auto& call = static_cast<token_fncall&>(*next.node);
            resolve_site(call.site, call.callee_name, current());
            call.has_if_form = has_if_form(call.arguments);
            call.has_leaf_pair = has_leaf_pair(call.arguments);
            if (!call.arguments.empty()) tasks_.push_back({&call, next.block, 0, task::arguments});
            break;
        }
        case KIND_ASSIGN: resolve_assignment(static_cast<token_assign&>(*next.node)); break;
        case KIND_BODY: {
            auto& nested = static_cast<token_body&>(*next.node);
            nested.enclosing = next.block;
            open(nested);
            break;
        }
        default: break;  // literals; a definition here is never run
        }
    }

    void open_block(token_body& block, unit& current) {
        for (const node_ptr& statement : block.statements) collect(*statement, block);
        // Only a block that binds names needs a table of its own; one that
        // binds none runs in its enclosing block's table.
        if (block.enclosing)
            block.unit_index = block.assigns.empty() ? block.enclosing->unit_index : current.next_index++;
        for (symbol name : block.assigns) slot_of_symbol_[name] = -1;
        if (block.assigns.size() > indexed_block_size) {
            if (!block.extra) block.extra = std::make_unique<token_body::tables>();
            block.extra->slot_index.clear();
            for (std::uint32_t i = 0; i < block.assigns.size(); ++i)
                block.extra->slot_index.emplace(block.assigns[i], i);
        }
        current.names.insert(current.names.end(), block.assigns.begin(), block.assigns.end());
        // A new unit_index (the top's or one just given) numbers its slots.
        if (!block.enclosing || !block.assigns.empty()) {
            current.first_link.push_back(static_cast<std::uint32_t>(current.next_candidate.size()));
            VELK_ASSERT(current.first_link.size() == block.unit_index + 1);
        }
        for (std::uint32_t i = 0; i < block.assigns.size(); ++i) {
            node_pool::vector<binder>& stack = binders_[block.assigns[i]];
            const auto link = static_cast<std::uint32_t>(current.next_candidate.size());
            current.next_candidate.push_back(innermost_in(stack, current));
            stack.push_back({current.id, {block.unit_index, i, link}});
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

    // Adds the targets of the assignments that run in `block`, in the order
    // they are written (the arguments of calls, however deeply nested, walked
    // with a work list). Load-bearing (a block can hold a binding of a name
    // only if it assigns it): these are the only names its table has slots
    // for.
    void collect(CVelkToken& statement, token_body& block) {
        // The calls being walked, each with the index of its next argument:
        // as deep as the calls nest, however many arguments they have.
        node_pool::vector<argument_cursor>& open_calls = collecting_;
        collect_one(statement, block);
        while (!open_calls.empty()) {
            argument_cursor& call = open_calls.back();
            if (call.next == call.arguments->size()) {
                open_calls.pop_back();
                continue;
            }
            collect_one(*(*call.arguments)[call.next++], block);
        }
    }

    void collect_one(CVelkToken& node, token_body& block) {
        if (node.kind_code == KIND_ASSIGN) {
            auto& assignment = static_cast<token_assign&>(node);
            const symbol name = intern(assignment.target_name);
            if (slot_of_symbol_[name] < 0) {
                slot_of_symbol_[name] = static_cast<std::int32_t>(block.assigns.size());
                block.assigns.push_back(name);
            }
            assignment.site.own_slot = static_cast<std::uint32_t>(slot_of_symbol_[name]);
        } else if (node.kind_code == KIND_FNCALL) {
            const argument_list& arguments = static_cast<token_fncall&>(node).arguments;
            if (!arguments.empty()) collecting_.push_back({&arguments, 0});
        }
    }

    // The innermost open block of `current` that assigns the name whose
    // binders are `stack`: the first candidate of a site there, whose chain
    // (the unit's next_candidate) holds the others.
    static candidate innermost_in(const node_pool::vector<binder>& stack, const unit& current) {
        return !stack.empty() && stack.back().unit_id == current.id ? stack.back().block : candidate{};
    }

    void resolve_site(name_site& site, const std::string& name, const unit& current) {
        site.name = intern(name);
        site.first_candidate = innermost_in(binders_[site.name], current);
        site.frame_slot = current.definition ? current.definition->frame_slot_of(site.name) : -1;
        site.parameter_slot = site.first_candidate.exists() ? -1 : site.frame_slot;
    }

    void resolve_assignment(token_assign& assignment) {
        resolve_site(assignment.site, assignment.target_name, current());
        if (assignment.source_node && assignment.source_node->kind_code == KIND_FNDEF) {
            if (token_fndef* outer = current().definition) outer->may_leave_functions = true;
            resolve_definition(static_cast<token_fndef&>(*assignment.source_node));
        }
    }

    // Whether a reference can give a call of `definition` its value: the
    // last statement of its block, of a block there, or of a block argument
    // of a call there (the branches of "if"), is one. Walked with a list,
    // as everything here is.
    static bool reference_can_be_result(const token_fndef& definition) {
        node_pool::vector<const token_body*> blocks{definition.block.get()};
        while (!blocks.empty()) {
            const token_body& block = *blocks.back();
            blocks.pop_back();
            if (block.statements.empty()) continue;
            const CVelkToken& last = *block.statements[block.statements.size() - 1];
            if (last.kind_code == KIND_VARNAME) return true;
            if (last.kind_code == KIND_BODY) blocks.push_back(&static_cast<const token_body&>(last));
            if (last.kind_code == KIND_FNCALL)
                for (const node_ptr& argument : static_cast<const token_fncall&>(last).arguments)
                    if (argument->kind_code == KIND_BODY) blocks.push_back(&static_cast<const token_body&>(*argument));
        }
        return false;
    }

    void resolve_definition(token_fndef& definition) {
        definition.may_leave_functions = reference_can_be_result(definition);
        definition.frame_names.clear();
        definition.param_slots.clear();
        definition.frame_index.reset();
        if (definition.param_names.size() > indexed_block_size)
            definition.frame_index = std::make_unique<std::unordered_map<symbol, std::uint32_t>>();
        for (const std::string& name : definition.param_names) {
            const symbol id = intern(name);
            symbols_.note_bound_outside_root(id);
            int slot = definition.frame_slot_of(id);
            if (slot < 0) {
                slot = static_cast<int>(definition.frame_names.size());
                definition.frame_names.push_back(id);
                if (definition.frame_index) definition.frame_index->emplace(id, static_cast<std::uint32_t>(slot));
            }
            definition.param_slots.push_back(static_cast<std::uint32_t>(slot));
        }
        begin_unit(*definition.block, &definition);
    }

    struct argument_cursor {
        const argument_list* arguments;
        std::uint32_t next;
    };

    // Load-bearing (the resolver's memory counts against the limit): every
    // list here is over the pool, as the tree's are.
    symbol_table& symbols_;
    node_pool::vector<node_pool::vector<binder>> binders_;
    node_pool::vector<std::int32_t> slot_of_symbol_;
    std::uint32_t unit_count_ = 0;
    node_pool::vector<unit> units_;
    node_pool::vector<task> tasks_;
    node_pool::vector<argument_cursor> collecting_;
};

}  // namespace

void resolve_script(token_body& script, symbol_table& symbols) { resolver(symbols).resolve_script(script); }

}  // namespace velk::core
