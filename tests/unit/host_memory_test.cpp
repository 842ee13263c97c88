// Unit tests of the memory a host gets back: what an interpreter frees on the
// host's own thread (destroying it, replacing a binding) is reused by the
// runs after it, whichever thread they run on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "runtime/build_kind.h"
#include "velk/velk.h"

namespace {

// The resident set of this process, in bytes.
std::size_t resident_bytes() {
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm) return 0;
    unsigned long size = 0, resident = 0;
    const int read = std::fscanf(statm, "%lu %lu", &size, &resident);
    std::fclose(statm);
    return read == 2 ? resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) : 0;
}

// A script of a few hundred kilobytes that binds a thousand functions.
std::string many_functions() {
    std::string text;
    for (int i = 0; i < 10000; ++i) {
        std::string name = "f";
        for (char digit : std::to_string(i)) name += static_cast<char>('a' + (digit - '0'));
        text += name + " = [a]{ mathadd(a, " + std::to_string(i) + ") }\n";
    }
    return text;
}

struct cycle_case {
    const char* name;
    // One cycle, given the script; the growth of the resident set over the
    // cycles after the first few must stay small.
    void (*cycle)(const std::string& script, velk::interpreter& kept);
};

class HostMemory : public ::testing::TestWithParam<cycle_case> {};

TEST_P(HostMemory, FreedOnTheHostsThreadIsReused) {
    if (VELK_INSTRUMENTED) GTEST_SKIP() << "instrumented builds use the general allocator";
    const std::string script = many_functions();
    std::ostringstream sink_text;
    velk::ostream_sink sink(sink_text);
    velk::interpreter kept;
    kept.set_output(sink);
    kept.set_diagnostics(sink);
    for (int i = 0; i < 5; ++i) GetParam().cycle(script, kept);
    const std::size_t before = resident_bytes();
    for (int i = 0; i < 60; ++i) GetParam().cycle(script, kept);
    const std::size_t after = resident_bytes();
    // Kept for reuse by the host's thread alone, each cycle would add
    // about 7 MB.
    EXPECT_LT(after, before + std::size_t{64} * 1024 * 1024) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Cycles, HostMemory,
                         ::testing::Values(cycle_case{"create, run, destroy",
                                                      [](const std::string& script, velk::interpreter&) {
                                                          velk::interpreter vm;
                                                          std::ostringstream ignored;
                                                          velk::ostream_sink sink(ignored);
                                                          vm.set_output(sink);
                                                          vm.set_diagnostics(sink);
                                                          vm.run(script);
                                                      }},
                                           cycle_case{"run, then unbind from the host",
                                                      [](const std::string& script, velk::interpreter& kept) {
                                                          kept.run("g = [ ]{ " + script + " } g() f = g");
                                                          kept.set("f", velk::value());
                                                          kept.set("g", velk::value());
                                                      }}),
                         [](const ::testing::TestParamInfo<cycle_case>& info) { return std::to_string(info.index); });

}  // namespace
