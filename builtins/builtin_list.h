// velk built-ins: the one list of the built-in functions. Each row is
// X(name, ID, routine, evaluates): the name a script calls it by, the suffix
// of its builtin_id (BUILTIN_ID), the routine that runs it, and whether a call
// evaluates its arguments before the routine sees them (false: the routine is
// given them as written). From this list come the enum builtin_id
// (builtins/native.h), the declarations of the routines (builtins/builtins.h)
// and the table of registration.cpp, in this order: a built-in value is its
// row's index. tests/editors/check_grammars.cmake reads the names from here
// and checks the editor grammars, the page's highlighter and the fuzz
// dictionary against them. CONTRIBUTING.md ("Adding a built-in") lists every
// file a new built-in touches.
#pragma once

// clang-format off
#define VELK_BUILTINS(X)                          \
    X(if, IF, builtin_if, false)                  \
    X(mathadd, MATHADD, builtin_mathadd, true)    \
    X(mathsub, MATHSUB, builtin_mathsub, true)    \
    X(mathmul, MATHMUL, builtin_mathmul, true)    \
    X(puts, PUTS, builtin_puts, true)
// clang-format on
