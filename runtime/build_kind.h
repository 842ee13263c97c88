// velk run-time machinery: what kind of build this is, decided in this one
// place from the CMake options (which define the macros on the left of
// each test), and the internal checks of the checked build.
//
//   VELK_INSTRUMENTED  1 in sanitizer and fuzzing builds (VELK_SANITIZE,
//                      VELK_FUZZ): node memory comes from the general
//                      allocator, so that the sanitizers see every
//                      allocation and every use after free, and the hot
//                      path is not forced inline (each inlined local would
//                      get a guard zone of its own in one native frame).
//   VELK_CHECKED       1 in the checked build (VELK_CHECKED): every lookup
//                      and binding also runs the plain rule and aborts
//                      when the two differ (nodes/lookup.cpp), and
//                      VELK_ASSERT checks the internal invariants. Release
//                      builds compile both out.
#pragma once

// AddressSanitizer enabled by hand (flags given to the compiler, not the
// option) counts too: gcc announces it with a macro, clang as a feature.
#if defined(__SANITIZE_ADDRESS__)
#define VELK_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELK_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(VELK_SANITIZED) || defined(VELK_FUZZING) || defined(VELK_ADDRESS_SANITIZER)
#define VELK_INSTRUMENTED 1
#else
#define VELK_INSTRUMENTED 0
#endif

#ifdef VELK_CHECKED_BUILD
#define VELK_CHECKED 1
#else
#define VELK_CHECKED 0
#endif

namespace velk {
// Writes what failed and where on standard error, and aborts.
[[noreturn]] void internal_check_failed(const char* condition, const char* file, int line) noexcept;
}  // namespace velk

#if VELK_CHECKED
#define VELK_ASSERT(condition) \
    ((condition) ? static_cast<void>(0) : ::velk::internal_check_failed(#condition, __FILE__, __LINE__))
#else
#define VELK_ASSERT(condition) static_cast<void>(sizeof((condition) ? 1 : 0))
#endif
