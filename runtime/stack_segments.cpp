// velk run-time machinery: segmented engine stacks. The page's JavaScript
// provides `velk_fresh_segment`, which calls back `velk_segment_entry` on a
// new stack.
#include "runtime/stack_segments.h"

#include <emscripten/emscripten.h>

extern "C" {
// Provided by the page (see web/module_imports.js).
void velk_fresh_segment(void (*work)(void*), void* context);

EMSCRIPTEN_KEEPALIVE void velk_segment_entry(void (*work)(void*), void* context) { work(context); }
}

namespace velk::stack_segments {

int levels_left = levels_per_segment;

namespace {
int segments_in_use = 0;
}  // namespace

bool run_on_fresh_segment(void (*work)(void*), void* context) {
    if (segments_in_use >= max_segments) return false;
    const int saved = levels_left;
    levels_left = levels_per_segment;
    ++segments_in_use;
    velk_fresh_segment(work, context);
    --segments_in_use;
    levels_left = saved;
    return true;
}

}  // namespace velk::stack_segments
