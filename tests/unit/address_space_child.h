// Unit test helper: runs a piece of work in a child process whose address
// space is bounded to what the test already uses plus a little more, so that
// memory running out can be met on purpose, and tells whether it succeeded.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>

// Forks; the child bounds its address space to its size now and `room`
// bytes more, runs `work` and exits with status 0 when `work` gives true.
// Expects (in the parent) that it did.
inline void expect_within_address_space(rlim_t room, const std::function<bool()>& work) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        const rlim_t limit = static_cast<rlim_t>(pages) * ::sysconf(_SC_PAGESIZE) + room;
        const rlimit bound{limit, limit};
        ::setrlimit(RLIMIT_AS, &bound);
        bool succeeded = false;
        try {
            succeeded = work();
        } catch (...) {}
        ::_exit(succeeded ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}
