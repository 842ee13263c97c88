// velk run-time machinery: runs a piece of work on a thread whose stack is reserved
// large and committed only as it is used, with the stack guard set so that
// running out of it stops the run instead of crashing.
#pragma once

#include <cstddef>
#include <functional>

namespace velk {

#ifndef VELK_DEFAULT_STACK_RESERVE_MIB
#define VELK_DEFAULT_STACK_RESERVE_MIB 1024
#endif

// The stack reserved for a run unless the host asks otherwise. Only the part
// a script uses is ever committed; the reserve bounds how deep it can go.
inline constexpr std::size_t default_stack_reserve = std::size_t{VELK_DEFAULT_STACK_RESERVE_MIB} << 20;

// Runs `work` on a fresh thread with a stack of `reserve` bytes (falling back
// to smaller sizes if the system refuses) and waits for it. `work` must not
// throw.
void run_on_large_stack(const std::function<void()>& work, std::size_t reserve = default_stack_reserve);

}  // namespace velk
