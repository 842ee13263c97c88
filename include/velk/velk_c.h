/* velk: the embedding interface for C, and for any language that can call
 * C (Python's ctypes, ...). Handles are opaque; every function returns a
 * status code and no C++ exception ever leaves one. It is the C++ interface
 * of velk.h underneath: what velk.h says of runs, limits, threads and
 * values holds here too.
 *
 * Ownership: a velk_value* the library hands out (velk_get, a result's
 * value, velk_value_new_*) is the caller's, freed with velk_value_free.
 * Values given to the library are only read (copied where kept).
 *
 * Threads (velk.h, "Threads"): one thread at a time uses an interpreter,
 * the one in a call on it, velk_run included (a host function's calls back
 * are the run's: the run's own thread acts for the caller). Which thread
 * created it does not matter: while no thread uses it, any may, one after
 * another. A call taking the interpreter from any other thread meanwhile
 * returns VELK_ERROR_STATE and changes nothing, the handle's message
 * included: velk_last_error on the refused thread gives "velk: called while
 * another thread uses the interpreter" (on a thread other than the user,
 * velk_last_error gives that thread's own last failure on the interpreter,
 * or that text), and velk_free frees nothing. velk_interrupt,
 * velk_set_memory_limit and velk_set_time_limit work from any thread at any
 * time. Values are not checked (velk_value_* take no interpreter): a value
 * that came from an interpreter or was given to it is used by the thread
 * that uses the interpreter. */
#ifndef VELK_VELK_C_H
#define VELK_VELK_C_H

#include <stddef.h>
#include <stdint.h>

#include "velk/export.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct velk_interpreter velk_interpreter;
typedef struct velk_value velk_value;

typedef enum velk_status {
    VELK_OK = 0,
    /* An argument refused: a null handle, a name no script can write, a
     * value that is not a function for velk_call, a function value of
     * another interpreter, a negative or NaN time limit. */
    VELK_ERROR_ARGUMENT = 1,
    /* Called where that is refused: during a run of the same interpreter
     * (velk_run or velk_check from a host function), or while another
     * thread uses the interpreter (anything but velk_interrupt and the
     * limits; see "Threads" above). */
    VELK_ERROR_STATE = 2,
    /* Out of memory outside a run (a run's own is a stop: VELK_STOP_...). */
    VELK_ERROR_MEMORY = 3,
    /* A value of another kind than asked (velk_value_integer of a string),
     * or an integer that does not fit in 32 bits. */
    VELK_ERROR_TYPE = 4,
    /* velk_get: the name is not bound. */
    VELK_ERROR_NOT_FOUND = 5,
    /* velk_run_file: the file cannot be read. */
    VELK_ERROR_IO = 6,
    /* Any other failure. */
    VELK_ERROR_FAILED = 7
} velk_status;

/* Why a run or a call ended before its end (velk.h: velk::stop_reason). */
typedef enum velk_stop {
    VELK_STOP_NONE = 0,
    VELK_STOP_STACK_OVERFLOW = 1,
    VELK_STOP_INTERRUPTED = 2,
    VELK_STOP_OUT_OF_MEMORY = 3,
    VELK_STOP_TIME_LIMIT = 4
} velk_stop;

typedef enum velk_kind {
    VELK_KIND_NOTHING = 0,
    VELK_KIND_INTEGER = 1,
    VELK_KIND_STRING = 2,
    VELK_KIND_ERROR = 3,
    VELK_KIND_OTHER = 4 /* a block, a function, a call, ... */
} velk_kind;

/* What a run or a call gives back. `value` is the caller's (free it with
 * velk_value_free; it holds nothing when the run stopped). */
typedef struct velk_result {
    velk_value* value;
    velk_stop stopped;
    size_t diagnostics; /* how many diagnostic lines it wrote */
} velk_result;

/* Receives text a script prints, or diagnostic lines (`text` is not
 * zero-terminated). */
typedef void (*velk_text_fn)(void* user, const char* text, size_t length);

/* A host function. `arguments` are lent for the call; it returns a new
 * value, which the interpreter takes (velk_value_new_error reports a
 * failure: "Runtime error: MESSAGE"), or NULL, which fails with "host
 * function failed". It may call velk_call, velk_get, velk_set and
 * velk_define on `interpreter` (on the run's thread, which uses it: see
 * "Threads"); velk_run and velk_check are refused, and velk_free frees
 * nothing. */
typedef velk_value* (*velk_host_fn)(void* user, velk_interpreter* interpreter, const velk_value* const* arguments,
                                    size_t count);

/* The library's version, "MAJOR.MINOR.PATCH". */
VELK_EXPORT const char* velk_version(void);

/* A new interpreter, or NULL when memory runs out. Its output goes to
 * standard output and its diagnostics to standard error until set. */
VELK_EXPORT velk_interpreter* velk_new(void);
/* Frees nothing while the interpreter is in use: from a host function, or
 * while another thread uses it (see "Threads"). */
VELK_EXPORT void velk_free(velk_interpreter* interpreter);
/* The message of the last call on `interpreter` that did not return
 * VELK_OK, or "" (valid until the next call on it). A call refused, or made,
 * while another thread used the interpreter keeps its message with the
 * calling thread (see "Threads"). */
VELK_EXPORT const char* velk_last_error(const velk_interpreter* interpreter);

/* Where printed text and diagnostic lines go; a NULL function puts back
 * the standard stream. */
VELK_EXPORT velk_status velk_set_output(velk_interpreter* interpreter, velk_text_fn write, void* user);
VELK_EXPORT velk_status velk_set_diagnostics(velk_interpreter* interpreter, velk_text_fn write, void* user);

/* Limits (velk.h has what each means): bytes of memory (0: none),
 * seconds (0: none), bytes of stack, and the place of each diagnostic. */
VELK_EXPORT velk_status velk_set_memory_limit(velk_interpreter* interpreter, size_t bytes);
VELK_EXPORT velk_status velk_set_time_limit(velk_interpreter* interpreter, double seconds);
VELK_EXPORT velk_status velk_set_stack_reserve(velk_interpreter* interpreter, size_t bytes);
VELK_EXPORT velk_status velk_set_locations(velk_interpreter* interpreter, int on);
/* Each run-time diagnostic and fatal line followed by the calls running
 * (velk.h, set_backtraces). */
VELK_EXPORT velk_status velk_set_backtraces(velk_interpreter* interpreter, int on);
/* Stops the run in progress (or the next one). Safe from any thread and
 * from a signal handler. */
VELK_EXPORT void velk_interrupt(velk_interpreter* interpreter);

/* Runs `length` bytes of source named `name` (NULL: "<string>"). `result`
 * may be NULL. */
VELK_EXPORT velk_status velk_run(velk_interpreter* interpreter, const char* source, size_t length, const char* name,
                                 velk_result* result);
VELK_EXPORT velk_status velk_run_file(velk_interpreter* interpreter, const char* path, velk_result* result);
/* Parses without running; `count` (may be NULL) gets how many syntax
 * diagnostics it wrote. */
VELK_EXPORT velk_status velk_check(velk_interpreter* interpreter, const char* source, size_t length, const char* name,
                                   size_t* count);
/* Calls a function value (a script's, a host function or a built-in other
 * than "if") with `count` arguments. */
VELK_EXPORT velk_status velk_call(velk_interpreter* interpreter, const velk_value* function,
                                  const velk_value* const* arguments, size_t count, velk_result* result);

/* Binds a host function; `user` is handed to each of its calls and must
 * live as long as the interpreter. */
VELK_EXPORT velk_status velk_define(velk_interpreter* interpreter, const char* name, velk_host_fn function, void* user);
/* Binds a value in the root scope (a nothing value unbinds the name). */
VELK_EXPORT velk_status velk_set(velk_interpreter* interpreter, const char* name, const velk_value* value);
/* The value bound to `name` in the root scope, the caller's; NOT_FOUND when
 * none is. */
VELK_EXPORT velk_status velk_get(velk_interpreter* interpreter, const char* name, velk_value** value);

/* Values. The constructors return NULL when memory runs out. */
VELK_EXPORT velk_value* velk_value_new_nothing(void);
/* VELK_ERROR_TYPE for an integer outside 32 bits: scripts' integers are
 * 32-bit, and a value is never cut to fit. */
VELK_EXPORT velk_status velk_value_new_integer(int64_t number, velk_value** value);
VELK_EXPORT velk_value* velk_value_new_string(const char* bytes, size_t length);
VELK_EXPORT velk_value* velk_value_new_error(const char* message);
VELK_EXPORT velk_value* velk_value_copy(const velk_value* value);
VELK_EXPORT void velk_value_free(velk_value* value);

VELK_EXPORT velk_kind velk_value_kind(const velk_value* value);
/* VELK_ERROR_TYPE for a value of another kind. */
VELK_EXPORT velk_status velk_value_integer(const velk_value* value, int32_t* number);
/* The bytes of a string, valid as long as the value. */
VELK_EXPORT velk_status velk_value_string(const velk_value* value, const char** bytes, size_t* length);
/* The text form, as a script's final value is shown: a new zero-terminated
 * text (its length in `length`, which may be NULL), freed with
 * velk_text_free. */
VELK_EXPORT velk_status velk_value_text(const velk_value* value, char** text, size_t* length);
VELK_EXPORT void velk_text_free(char* text);

#ifdef __cplusplus
}
#endif

#endif /* VELK_VELK_C_H */
