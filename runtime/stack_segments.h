// velk run-time machinery: segmented engine stacks for the WebAssembly build. A
// browser runs WebAssembly on its own call stack of about 1 MB, whatever the
// size of the module's stack, so a deep recursion moves to a fresh engine
// stack every `levels_per_segment` nested evaluations. Native builds have a
// stack as large as they ask for and compile none of this.
#pragma once

#if defined(__EMSCRIPTEN__)
#define VELK_STACK_SEGMENTS 1

namespace velk::stack_segments {

// Nested evaluations one engine stack holds. A level takes from about 350
// bytes of Chromium's 984 KB (a call in a block) to 700 (a call as a
// built-in's argument); 600 levels leave room for the deepest path between
// two of them and for what runs after the last (a diagnostic, printing).
inline constexpr int levels_per_segment = 600;

// Segments a run may stack up. Each one in use also holds about 1 KB of the
// engine's own stack, where the JavaScript between two segments runs, and
// that stack overflows past about a thousand.
inline constexpr int max_segments = 600;

// Evaluations that may still nest on the current segment. The module has
// no threads, so this is a plain global.
extern int levels_left;

// Counts one nested evaluation for as long as it lives.
class level {
public:
    level() noexcept { --levels_left; }
    ~level() { ++levels_left; }
    level(const level&) = delete;
    level& operator=(const level&) = delete;
    bool segment_full() const noexcept { return levels_left < 0; }
};

// Runs `work(context)` on a fresh engine stack when the page can switch
// stacks (JavaScript Promise Integration), or here otherwise, and waits for
// it; returns false, without running it, when the run has used up its
// segments. `work` must not throw.
bool run_on_fresh_segment(void (*work)(void*), void* context);

}  // namespace velk::stack_segments

#endif
