// velk run-time machinery: the per-thread stack limit.
#include "runtime/stack_guard.h"

#include <pthread.h>

#include <cstdint>

namespace velk::stack_guard {

thread_local constinit thread_state state;

bool trip() {
    state.tripped = true;
    state.limit = reinterpret_cast<const char*>(UINTPTR_MAX);
    return true;
}

scope::scope(const char* lowest_address, std::size_t reserve) : previous_(state) {
    state = thread_state{lowest_address + reserve, false};
}

scope::scope() : previous_(state) {
    state = thread_state{};
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) return;
    void* lowest = nullptr;
    std::size_t size = 0;
    if (pthread_attr_getstack(&attributes, &lowest, &size) == 0 && size > 0)
        state.limit = static_cast<const char*>(lowest) + size / 4;
    pthread_attr_destroy(&attributes);
}

scope::~scope() { state = previous_; }

}  // namespace velk::stack_guard
