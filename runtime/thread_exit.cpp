// velk run-time machinery: thread-exit hooks over pthread keys.
#include "runtime/thread_exit.h"

#include <pthread.h>

static_assert(sizeof(pthread_key_t) <= sizeof(unsigned), "a key fits the hook");

namespace velk {

thread_exit_hook::thread_exit_hook(cleanup action) noexcept {
    pthread_key_t key;
    made_ = pthread_key_create(&key, action) == 0;
    key_ = static_cast<unsigned>(key);
}

void thread_exit_hook::arm(void* data) const noexcept {
    if (made_) pthread_setspecific(static_cast<pthread_key_t>(key_), data);
}

}  // namespace velk
