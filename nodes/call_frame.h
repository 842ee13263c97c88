// velk node model: call_frame, the parameters of one call of a user-defined
// function, and the scope its function's top block hangs from while the
// call runs. Frames live in the evaluator's frame_stack, each followed by
// its parameter slots, which the evaluator makes and deletes.
#pragma once

#include <cstddef>
#include <new>

#include "nodes/closure.h"

namespace velk::core {

// The frame holds a reference to the function: rebinding its name while the
// call runs (in an argument or in the body) must not delete the running
// code. Invariants: while the call runs (between enter and leave) the
// function's top block has this frame as its parent; run_head is a frame of
// the same function. Load-bearing (a call costs no walk of a list): a frame
// is in no list of hanging scopes, and the top block keeps its place in its
// home's list during the run of its calls; what deletes the home moves the
// run's oldest frame with the block (scope_link::move_hanging_to). Nothing
// but a top block ever has a frame as its parent (copies hang from blocks),
// and frames go newest first.
struct call_frame : scope_link {
    // `frame_slots`: one value per name of the function's frames
    // (token_fndef::frame_names), owned by the caller, which deletes them
    // after the frame.
    VELK_HOT_INLINE call_frame(closure& function, value* frame_slots)
        : scope_link(kind_t::frame), running(&function), slots(frame_slots) {
        ++function.shared_count;
    }
    // A frame rebuilt at another place before it was entered (a tail call
    // moves the callee's frame down the stack): it takes over the reference
    // to `function` that the frame it replaces held, which is left as dead
    // storage, never destroyed, so the count is not moved up and down.
    struct relocation {};
    VELK_HOT_INLINE call_frame(relocation, closure& function, value* frame_slots)
        : scope_link(kind_t::frame), running(&function), slots(frame_slots) {}
    call_frame(const call_frame&) = delete;
    call_frame& operator=(const call_frame&) = delete;
    VELK_HOT_INLINE ~call_frame() {
        // Load-bearing (evaluation is exception-safe): a call left by an
        // exception (out of memory, a host's sink) has not put its
        // function's block back.
        if (running->top.parent == this) [[unlikely]]
            abandon();
        // Drops the frame's reference to the function.
        value::drop_function(running);
    }

    // Hangs the function's top block from this frame, and this frame where
    // the block hung.
    VELK_HOT_INLINE void enter() {
        closure& function = *running;
        scope_link* where = function.top.parent;
        VELK_ASSERT(!first_hanging && !parent);
        parent = where;
        // Load-bearing (a lookup skips a run of frames of one function at
        // once): run_head is the oldest of the consecutive frames of this
        // function this one continues.
        if (where && where->kind == kind_t::frame) {
            auto* older = static_cast<call_frame*>(where);
            if (older->running == &function) run_head = older->run_head;
        }
        function.top.parent = this;
    }
    // Puts the function's block back where this frame hangs now.
    VELK_HOT_INLINE void leave() {
        VELK_ASSERT(running->top.parent == this && !first_hanging);
        running->top.parent = parent;
        parent = nullptr;
    }
    // The same for a call left early.
    void abandon() { leave(); }

    // A binding of this frame, or null.
    value* find(symbol name) const {
        const int slot = running->function_definition().frame_slot_of(name);
        return slot < 0 ? nullptr : &slots[slot];
    }

    closure* running;
    value* slots;
    // The oldest of the consecutive frames of this function that this one
    // continues (recursion): they all bind the same names, so a lookup that
    // misses this frame can go on from run_head's parent.
    call_frame* run_head = this;
};

}  // namespace velk::core
