// velk: VELK_EXPORT marks what the shared library exports. The library is
// built with hidden visibility, so only the embedding interface (the C++
// classes of velk.h and sinks.h, and the functions of velk_c.h) is seen by
// the programs that load it.
#pragma once

#if defined(__GNUC__) || defined(__clang__)
#define VELK_EXPORT __attribute__((visibility("default")))
#else
#define VELK_EXPORT
#endif
