// velk node model: the per-thread work lists that let deletion, copying and
// lookups walk long chains without recursing. They are made on a thread's first need
// and freed when it ends (see runtime/thread_exit.h for why this is not a
// thread_local object).
#pragma once

#include <cstdint>
#include <vector>

#include "nodes/site.h"
#include "runtime/node_pool.h"

namespace velk::core {

class CVelkToken;
struct closure;

// A function value being copied (nodes/closure.cpp): the block whose
// bindings are being copied (0 for the top, then the nested blocks in
// order) and its next slot.
struct function_copy {
    const closure* original;
    closure* copy;
    std::uint32_t block;
    std::uint32_t slot;
};

struct work_lists {
    node_pool::vector<CVelkToken*> dead_nodes;
    bool draining_nodes = false;
    node_pool::vector<closure*> dead_functions;
    bool draining_functions = false;
    // Function values whose deletion waits for the end of a run that is
    // stopping (deletions_after_stop, nodes/closure.h), the outermost last,
    // and whether a run that defers them is on this thread.
    node_pool::vector<closure*> deferred_functions;
    bool deferring_functions = false;
    // unit_exit's walk: one entry a function value met, each charged far more.
    std::vector<closure*> visited;
    node_pool::vector<function_copy> copies;  // copy_function's copies in progress

    // The calling thread's lists, or null when there is no memory for them.
    static work_lists* of_this_thread() noexcept;
};

}  // namespace velk::core
