// velk run-time machinery: the heartbeat of the WebAssembly build. A run there
// holds the worker's only thread until it ends, so the worker can do nothing
// on its own meanwhile (such as posting output it has gathered); every
// `evaluations_per_beat` evaluations, the evaluator lets it. Native builds
// compile none of this.
#pragma once

#if defined(__EMSCRIPTEN__)
#define VELK_HEARTBEAT 1

namespace velk::heartbeat {

// About a millisecond of evaluation.
inline constexpr int evaluations_per_beat = 1 << 14;

// Evaluations until the next beat. The module has no threads.
extern int evaluations_left;

// Calls the page's `velk_heartbeat`.
void beat();

inline void count_evaluation() {
    if (--evaluations_left <= 0) beat();
}

}  // namespace velk::heartbeat

#endif
