// velk node model: making and freeing the per-thread work lists.
#include "nodes/work_lists.h"

#include <new>

#include "runtime/thread_exit.h"

namespace velk::core {
namespace {

thread_local constinit work_lists* current = nullptr;

void free_lists(void* lists) {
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
