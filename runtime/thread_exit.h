// velk run-time machinery: work to do when a thread ends, arranged without
// allocating memory. A thread_local object with a destructor asks the C
// library to allocate when the thread first touches it, and a thread that is
// out of memory then aborts; a thread-specific key does not allocate.
#pragma once

namespace velk {

class thread_exit_hook {
public:
    using cleanup = void (*)(void* data);
    // Makes a thread key that calls `action` at the end of each thread that
    // armed it. Meant for objects of static storage duration.
    explicit thread_exit_hook(cleanup action) noexcept;
    // Calls `action(data)` when the calling thread ends (`data` not null);
    // arming it again replaces `data`.
    void arm(void* data) const noexcept;

private:
    unsigned key_ = 0;
    bool made_ = false;
};

}  // namespace velk
