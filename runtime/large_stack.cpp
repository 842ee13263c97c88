// velk run-time machinery: the large-stack thread. The stack is an anonymous mapping
// made without reserving swap, so only the pages a script actually uses are
// ever committed; the lowest page is a guard page.
#include "runtime/large_stack.h"

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include "runtime/stack_guard.h"

namespace velk {
namespace {

// Room left below the limit for what runs between two checks: a built-in,
// a diagnostic, the sanitizers' own frames.
constexpr std::size_t guard_reserve = std::size_t{1} << 20;

struct thread_start {
    const std::function<void()>* work;
    const char* lowest;
};

void* run_thread(void* argument) {
    auto* start = static_cast<thread_start*>(argument);
    stack_guard::scope guard(start->lowest, guard_reserve);
    (*start->work)();
    return nullptr;
}

bool run_with_stack(const std::function<void()>& work, std::size_t size) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void* memory =
        mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (memory == MAP_FAILED) return false;
    mprotect(memory, page, PROT_NONE);
#ifdef MADV_HUGEPAGE
    // A deep recursion touches the stack a page at a time; large pages make
    // that a few hundred faults instead of a few hundred thousand.
    madvise(memory, size, MADV_HUGEPAGE);
#endif

    bool started = false;
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) == 0) {
        if (pthread_attr_setstack(&attributes, memory, size) == 0) {
            thread_start start{&work, static_cast<const char*>(memory) + page};
            pthread_t thread;
            if (pthread_create(&thread, &attributes, run_thread, &start) == 0) {
                pthread_join(thread, nullptr);
                started = true;
            }
        }
        pthread_attr_destroy(&attributes);
    }
    munmap(memory, size);
    return started;
}

}  // namespace

void run_on_large_stack(const std::function<void()>& work, std::size_t reserve) {
    for (std::size_t size = reserve; size >= (std::size_t{1} << 20); size /= 2)
        if (run_with_stack(work, size)) return;
    // No thread could be had: run here, guarded by this thread's own stack.
    stack_guard::scope guard;
    work();
}

}  // namespace velk
