// velk interpreter: the records the evaluator keeps on its frame_stack
// (runtime/frame_stack.h) for the work it has begun and not finished: a
// block whose statements are pending, a call whose arguments are being
// evaluated or whose body runs, the condition of an "if", an operand of the
// arithmetic built-ins, the arguments of another built-in. Each ends with
// its record_tag; the tag's kind names the struct below, and its progress
// counts the statements or arguments done.
#pragma once

#include <cstddef>
#include <cstdint>

#include "nodes/call_frame.h"
#include "nodes/compiled_form.h"
#include "runtime/frame_stack.h"

namespace velk::core {

enum record_kind : std::uint32_t {
    kind_base,                  // base_record: where one evaluate() began
    kind_rest_of_block,         // block_record, for a block written in code
    kind_rest_of_function,      // block_record, for a function's top block
    kind_arguments_of_call,     // frame_record, before the call's body runs
    kind_running_call,          // frame_record, while the body runs
    kind_condition,             // condition_record
    kind_first_operand,         // first_operand_record
    kind_second_operand,        // second_operand_record
    kind_arguments_of_builtin,  // builtin_record
    // The same two for a call made by compiled code: a frame whose
    // arguments are being evaluated there, and a running call whose body is
    // compiled. A value given to either goes to the compiled code of the
    // innermost running call (its `resume`).
    kind_compiled_arguments,  // frame_record
    kind_compiled_call,       // frame_record
};

struct base_record {
    record_tag tag;
};

// progress: the next statement to run.
struct block_record {
    block_instance* own;
    const token_body* code;
    record_tag tag;
};

// Load-bearing (no heap allocation on a call): the frame's parameter slots
// lie just below the record, in the same chunk; progress: the next argument,
// and once the body runs, the number of calls running, this one included,
// or 0 until a backtrace has counted them.
struct frame_record {
    frame_record(closure& function, value* slots, const token_fncall* written, block_instance* caller,
                 record_kind kind = kind_arguments_of_call)
        : frame(function, slots), call(written), scope(caller), tag{0, kind} {}
    // A record rebuilt at another place before its body begins, taking over
    // the reference to `function` of the one it replaces (call_frame's
    // relocation; a tail call).
    frame_record(call_frame::relocation how, closure& function, value* slots, const token_fncall* written,
                 block_instance* caller, record_tag progress)
        : frame(how, function, slots), call(written), scope(caller), tag(progress) {}
    // The slots below the record and the record itself.
    static std::size_t bytes(std::size_t slot_count) { return slot_count * sizeof(value) + sizeof(frame_record); }
    // The number of its slots, from where they begin (they end at the record).
    std::size_t slot_count() const {
        const auto count = static_cast<std::size_t>(reinterpret_cast<const value*>(this) - frame.slots);
        // A frame made before its definition was prepared has only its
        // parameters' slots (interpreter/compiler.h).
        VELK_ASSERT(count == frame.running->function_definition().frame_slot_count ||
                    count == frame.running->function_definition().frame_names.size());
        return count;
    }

    // When the body begins: linked to the running call it was made in (the
    // interpreter's innermost, `innermost`), and made the innermost. The
    // count of calls and the start of the run stay to be worked out by the
    // first backtrace that needs them (interpreter/backtrace.cpp): on the
    // call path this costs two stores.
    VELK_HOT_INLINE void begin_running(frame_record*& innermost) {
        caller = innermost;
        tag = record_tag{0, kind_running_call};
        innermost = this;
    }
    std::uint32_t depth() const { return tag.progress; }

    call_frame frame;
    const token_fncall* call;  // null for a call made by the host
    block_instance* scope;     // where the arguments are evaluated
    // While the body runs: the running call this one was made in (null at
    // the top level); and, once counted (progress not 0), the oldest of the
    // consecutive running calls made from the same call as this one (this
    // one, if its caller was not).
    frame_record* caller = nullptr;
    frame_record* run_start = nullptr;
    // While a compiled body waits for a value (of a call it made, or of a
    // part evaluated the general way): the instruction that takes it.
    const instruction* resume = nullptr;
    record_tag tag;
};

struct condition_record {
    const token_fncall* call;
    block_instance* scope;
    record_tag tag;
};

// "mathadd", "mathsub" or "mathmul" of two arguments whose first operand
// is pending; progress: the built-in's id.
struct first_operand_record {
    const token_fncall* call;
    // Aligned as a value, so that this record has the size of the next
    // one, which replaces it in place (with 32-bit pointers too).
    alignas(value) block_instance* scope;
    record_tag tag;
};

// The same once the first operand is known, while the second is evaluated.
struct second_operand_record {
    const token_fncall* call;
    value first;
    record_tag tag;
};

// Up to two arguments lie in the record; more take memory from the node
// pool, as any list of values does (so the memory limit counts them, not the
// stack's maximum). progress: the next argument.
struct builtin_record {
    static constexpr std::size_t inline_values = 2;

    const token_fncall* call;
    block_instance* scope;
    value* values;
    std::uint32_t id;
    value inline_[inline_values];
    record_tag tag;
};

// Load-bearing (the tag of the top record is found at the stack's top):
// every record ends with its tag.
template <class Record>
constexpr bool ends_with_its_tag = offsetof(Record, tag) + sizeof(record_tag) == sizeof(Record);
static_assert(ends_with_its_tag<base_record> && ends_with_its_tag<block_record> &&
              ends_with_its_tag<condition_record> && ends_with_its_tag<first_operand_record> &&
              ends_with_its_tag<second_operand_record> && ends_with_its_tag<builtin_record>);
static_assert(sizeof(first_operand_record) == sizeof(second_operand_record));

}  // namespace velk::core
