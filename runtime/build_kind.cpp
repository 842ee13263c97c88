// velk run-time machinery: the report of a failed internal check (checked
// builds only call it).
#include "runtime/build_kind.h"

#include <cstdio>
#include <cstdlib>

namespace velk {

void internal_check_failed(const char* condition, const char* file, int line) noexcept {
    std::fprintf(stderr, "velk: internal check failed: %s (%s:%d)\n", condition, file, line);
    std::fflush(stderr);
    std::abort();
}

}  // namespace velk
