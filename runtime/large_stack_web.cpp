// velk run-time machinery: the run's stack in a WebAssembly build. There are no
// threads there, so a run uses the module's own stack, whose size is fixed
// when the module is linked, guarded like any other. Nothing of a run nests
// on it; the guard is still what an interrupt, a stop of the run's own and
// the memory bound act on, and it is reset for each run.
#include <emscripten/stack.h>

#include "runtime/large_stack.h"
#include "runtime/stack_guard.h"

namespace velk {
namespace {
// Room left below the limit for what runs between two checks.
constexpr std::size_t guard_reserve = std::size_t{256} << 10;
}  // namespace

void run_on_large_stack(const std::function<void()>& work, std::size_t /*reserve*/) {
    stack_guard::scope guard(reinterpret_cast<const char*>(emscripten_stack_get_end()), guard_reserve);
    work();
}

}  // namespace velk
