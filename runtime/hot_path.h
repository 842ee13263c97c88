// velk run-time machinery: VELK_HOT_INLINE marks the helpers of the
// evaluator's hot path, forced inline so that a level of a script's recursion
// costs one native frame. Not in instrumented builds: there every inlined
// local gets a guard zone of its own in that one frame, which then costs
// several times the stack a level.
#pragma once

#include "runtime/build_kind.h"

#if VELK_INSTRUMENTED
#define VELK_HOT_INLINE
#else
#define VELK_HOT_INLINE [[gnu::always_inline]]
#endif
