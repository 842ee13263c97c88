// velk node model: call_frame, the parameters of one call of a user-defined
// function, and the scope its function's top block hangs from while the
// call runs.
#pragma once

#include <cstddef>
#include <new>

#include "nodes/closure.h"
#include "nodes/value_array.h"

namespace velk::core {

// The frame holds a reference to the function: rebinding its name while the
// call runs (in an argument or in the body) must not delete the running
// code. Invariants: while the call runs (between enter and leave) the
// function's top block hangs from this frame; run_head is a frame of the
// same function.
struct call_frame : scope_link {
    // Frames of up to this many parameters keep them in the frame itself; a
    // frame's size bounds how deep a recursion can go, so this is small.
    static constexpr std::size_t inline_slots = 2;

    VELK_HOT_INLINE call_frame(closure& function, std::size_t slot_count)
        : scope_link(kind_t::frame), running(&function), slots(slot_count) {
        ++function.shared_count;
    }
    VELK_HOT_INLINE ~call_frame() {
        // Load-bearing (evaluation is exception-safe): a call left by an
        // exception (out of memory, a host's sink) has not put its
        // function's block back.
        if (first_hanging) [[unlikely]]
            abandon();
        // Drops the frame's reference to the function.
        value::adopt_function(running);
    }

    // Hangs the function's top block from this frame, and this frame where
    // the block hung.
    VELK_HOT_INLINE void enter() {
        closure& function = *running;
        scope_link* where = function.top.parent;
        hang_from(where);
        // Load-bearing (a lookup skips a run of frames of one function at
        // once): run_head is the oldest of the consecutive frames of this
        // function this one continues.
        if (where && where->kind == kind_t::frame) {
            auto* older = static_cast<call_frame*>(where);
            if (older->running == &function) run_head = older->run_head;
        }
        function.top.hang_from(this);
    }
    // Puts the function's block back where this frame hangs now.
    VELK_HOT_INLINE void leave() {
        VELK_ASSERT(running->top.parent == this);
        running->top.hang_from(parent);
        hang_from(nullptr);
    }

    // Hangs what hangs from this frame where the frame hangs, and takes the
    // frame out of the chain.
    void abandon() {
        move_hanging_to(parent);
        hang_from(nullptr);
    }

    // A binding of this frame, or null.
    value* find(symbol name) const {
        const int slot = running->function_definition().frame_slot_of(name);
        return slot < 0 ? nullptr : &slots[slot];
    }

    closure* running;
    value_array<inline_slots> slots;
    // The oldest of the consecutive frames of this function that this one
    // continues (recursion): they all bind the same names, so a lookup that
    // misses this frame can go on from run_head's parent.
    call_frame* run_head = this;
};

}  // namespace velk::core
