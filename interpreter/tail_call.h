// velk interpreter: tail calls. When a user call is the last thing its
// caller does (the record under the new frame is the caller's running
// frame), and nothing could ever tell the caller's frame is gone, the
// caller's frame is taken off the stack before the callee's body runs and
// the callee's frame moves down into its place. A countdown or a mutual
// recursion written in tail position then runs in constant space, however
// many calls it makes.
#pragma once

#include <cstddef>
#include <new>
#include <utility>

#include "interpreter/activation_records.h"
#include "interpreter/host_functions.h"
#include "nodes/closure.h"
#include "runtime/frame_stack.h"
#include "runtime/hot_path.h"

namespace velk::core {

namespace tail_call {

// Where the memory of a frame record begins: its slots lie below it.
inline std::byte* start_of(frame_record& record) { return reinterpret_cast<std::byte*>(record.frame.slots); }

// Load-bearing (a frame is left early only where nothing can tell): the
// caller's frame can go before `callee` runs when
// - no slot of it holds a function value: deleting the others (integers,
//   code, built-ins) earlier has no effect anyone can see, where deleting a
//   function value re-hangs what hangs from it;
// - its reference to its function is not the last one, so that dropping it
//   deletes nothing;
// - and, unless the callee is that same function value, nothing hangs from
//   any block of the caller's function: a function value made in a call
//   (a copy, a definition) looks names up through the block where it was
//   made, that block through its function's top block, and that top block
//   through the newest frame of its function. When the callee is the same
//   function value, its new frame becomes that newest frame and binds the
//   same names, so what hangs there finds what it found before; otherwise
//   the top block would go back to its home and those lookups would miss
//   the caller's parameters;
// - and, unless the callee is that same function value, no call of the
//   caller's function can leave a function value hanging from its blocks
//   (token_fndef::may_leave_functions), and no host function can make one
//   there (`hosts` is empty): the callee may call that function again, and
//   what such a call leaves behind would look names up through the frame
//   left early (its parameters), or, once the function value is deleted
//   (its frame no longer holds it), past its blocks' bindings.
inline bool can_leave_early(const frame_record& record, const closure& callee, const host_function_registry& hosts) {
    const call_frame& caller = record.frame;
    const closure& function = *caller.running;
    if (function.shared_count < 2) return false;
    // Nothing but the function's top block has a frame as its parent, and
    // the caller's frame is the newest of its function.
    VELK_ASSERT(function.top.parent == &caller);
    const std::size_t slot_count = record.slot_count();
    for (std::size_t i = 0; i < slot_count; ++i)
        if (caller.slots[i].is_function()) return false;
    if (&callee == &function) return true;
    if (function.function_definition().may_leave_functions || !hosts.empty()) return false;
    if (function.top.first_hanging) return false;
    if (function.nested) {
        const std::uint32_t blocks = function.top.code->unit_size;
        for (std::uint32_t i = 1; i < blocks; ++i) {
            const block_instance* block = function.nested[i - 1];
            if (block && block->first_hanging) return false;
        }
    }
    return true;
}

// The caller whose frame `record` (the top record, arguments done, body
// not begun) can replace, or null. `hosts`: the interpreter's host
// functions. `caller_kind`: the kind of record a caller in tail position
// has: a walked body's running call, whose record lies below a new frame
// only when the call is its last act; or, for a call that compiled code
// makes in tail position (the instruction knows), a compiled one.
VELK_HOT_INLINE inline frame_record* replaceable_caller(frame_stack& stack, frame_record& record,
                                                        const host_function_registry& hosts,
                                                        record_kind caller_kind = kind_running_call) {
    std::byte* start = start_of(record);
    if (!stack.has_record_below(start)) return nullptr;
    if ((reinterpret_cast<const record_tag*>(start) - 1)->kind != caller_kind) return nullptr;
    auto* caller = reinterpret_cast<frame_record*>(start - sizeof(frame_record));
    return can_leave_early(*caller, *record.frame.running, hosts) ? caller : nullptr;
}

// Ends the caller's call as its return would (its function's block put
// back, the frame dropped, then its slots), and moves the callee's frame
// record (`record`, the top one) down into its place. Returns the record at
// its new place.
inline frame_record& replace_caller(frame_stack& stack, frame_record& caller, frame_record& record) {
    std::byte* to = start_of(caller);
    const std::size_t caller_slots = caller.slot_count();
    const std::size_t freed = frame_record::bytes(caller_slots);
    caller.frame.leave();
    caller.~frame_record();
    auto* caller_values = reinterpret_cast<value*>(to);
    for (std::size_t i = caller_slots; i-- > 0;) caller_values[i].~value();

    // The callee's record is rebuilt lower down: its slots moved one by one
    // (each destination lies below its source), then the record itself,
    // from its fields read first (the new place may overlap the old one).
    // The old slots and record are left as dead storage: a moved-from value
    // holds nothing, and the new record took over the old one's reference
    // to its function.
    VELK_ASSERT(!record.frame.parent && !record.frame.first_hanging);
    closure& function = *record.frame.running;
    const token_fncall* call = record.call;
    block_instance* scope = record.scope;
    const record_tag tag = record.tag;
    const std::size_t callee_slots = record.slot_count();
    value* from = record.frame.slots;
    auto* slots = reinterpret_cast<value*>(to);
    for (std::size_t i = 0; i < callee_slots; ++i) new (&slots[i]) value(std::move(from[i]));
    auto* moved = new (to + callee_slots * sizeof(value))
        frame_record(call_frame::relocation{}, function, slots, call, scope, tag);
    stack.lower_top(freed);
    return *moved;
}

// The same in place, when the callee's frame has as many slots as the
// caller's: the caller's record is kept for the callee, which is what
// rebuilding the callee's in its place would give (the same place, and
// once entered the same parent and run_head). Its slots take the callee's
// arguments (the old values deleted first), its call and scope become the
// callee's, and the callee's record goes; one reference to the function is
// kept. For the caller's own function value the frame stays entered as it
// is; for another, it leaves and enters again with the callee's function.
// The count of calls a backtrace keeps in the record is cleared, to be
// worked out again for the new call. False, with nothing done, when the
// slots differ in number.
VELK_HOT_INLINE inline bool reuse_caller_record(frame_stack& stack, frame_record& caller, frame_record& record) {
    const std::size_t slot_count = caller.slot_count();
    if (record.slot_count() != slot_count) return false;
    closure& function = *record.frame.running;
    call_frame& frame = caller.frame;
    value* slots = frame.slots;
    value* from = record.frame.slots;
    for (std::size_t i = 0; i < slot_count; ++i) slots[i] = std::move(from[i]);
    caller.call = record.call;
    caller.scope = record.scope;
    caller.tag.progress = 0;
    // The caller's reference is not its function's last (can_leave_early);
    // the callee's may be (an argument rebound its name), and is kept.
    VELK_ASSERT(frame.running->shared_count >= 2 && function.shared_count >= 1);
    --frame.running->shared_count;
    if (frame.running != &function) {
        frame.leave();
        frame.running = &function;
        frame.run_head = &frame;
        frame.enter();
    }
    stack.pop(frame_record::bytes(slot_count));
    return true;
}

}  // namespace tail_call

}  // namespace velk::core
