// velk node model: making and freeing the per-thread work lists.
#include "nodes/work_lists.h"

#include <new>

#include "nodes/closure.h"
#include "runtime/thread_exit.h"

namespace velk::core {
namespace {

thread_local constinit work_lists* current = nullptr;

void free_lists(void* lists) {
    // A run's end deletes them (interpreter::run_guarded); a thread that
    // ends with some left (a stopped run driven without it) deletes them
    // here.
    delete_deferred_functions();
    delete static_cast<work_lists*>(lists);
    current = nullptr;
}

}  // namespace

work_lists* work_lists::of_this_thread() noexcept {
    if (current) return current;
    static const thread_exit_hook hook(free_lists);
    current = new (std::nothrow) work_lists;
    if (current) hook.arm(current);
    return current;
}

}  // namespace velk::core
