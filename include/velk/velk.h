// velk: the embedding interface. A host creates a velk::interpreter, points
// its output and diagnostics wherever it likes, gives scripts functions and
// values of its own, and runs source texts. This is the one header a host
// includes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// text_sink receives text from a running script; stdio_sink and ostream_sink
// write it to a FILE* or any std::ostream.
#include "velk/sinks.h"

// VELK_EXPORT: what the shared library exports.
#include "velk/export.h"

namespace velk {

namespace detail {
template <class T>
inline constexpr bool is_character_v =
    std::is_same_v<T, char> || std::is_same_v<T, wchar_t> || std::is_same_v<T, char8_t> ||
    std::is_same_v<T, char16_t> || std::is_same_v<T, char32_t>;
// The integers every value of which a script's 32-bit integer holds.
template <class T>
concept narrow_integer =
    std::is_integral_v<T> && !std::is_same_v<T, bool> && !is_character_v<T> &&
    (sizeof(T) < sizeof(std::int32_t) || (sizeof(T) == sizeof(std::int32_t) && std::is_signed_v<T>));
template <class T>
concept not_a_script_integer = std::is_arithmetic_v<T> && !narrow_integer<T>;
}  // namespace detail

// A script value as a host sees it: an integer, a string, or something else
// (a block, a function, a call, the error value, ...), which a host can pass
// back to a script and ask for its text form. Copying a value is cheap: the
// copies share what it holds.
//
// A function value (a script's function, or a host function's value) belongs
// to the interpreter it came from, and only that interpreter takes it back:
// interpreter::set and interpreter::call refuse one of another interpreter,
// even of one already destroyed, with std::invalid_argument, and a host
// function that returns one fails (see host_function). The value itself may
// outlive its interpreter, safely: it can still be copied, printed and
// dropped, and every other interpreter refuses it. Integers, strings, the
// built-ins' values (puts, ...) and the rest belong to no interpreter and go
// to any.
//
// Copies count their references without atomics: an interpreter, and every
// value that came from it or was given to it (and their copies), must be
// used by one thread at a time (see "Threads" at velk::interpreter).
class VELK_EXPORT value {
public:
    enum class kind { nothing, integer, string, error, other };

    // Nothing: the value of an empty block.
    value() noexcept = default;
    // Scripts' integers are 32-bit: only a std::int32_t (or a narrower
    // integer, which always fits) makes one. A wider integer, a bool, a
    // character or a floating-point number does not compile, rather than
    // being cut to 32 bits or read as 0 or 1 without a word.
    value(std::int32_t number) noexcept;
    template <detail::not_a_script_integer T>
    value(T) = delete;
    value(std::string_view text);
    value(const char* text) : value(std::string_view(text)) {}
    value(const std::string& text) : value(std::string_view(text)) {}
    value(const value& other) noexcept;
    value& operator=(const value& other) noexcept;
    value(value&& other) noexcept;
    value& operator=(value&& other) noexcept;
    ~value();

    // A host function returns this to report a failure without throwing:
    // the call writes "Runtime error: MESSAGE" and yields the error value.
    static value error(std::string_view message);

    kind what() const noexcept;
    bool is_integer() const noexcept { return what() == kind::integer; }
    bool is_string() const noexcept { return what() == kind::string; }
    bool is_error() const noexcept { return what() == kind::error; }
    // The integer. Throws std::invalid_argument for a value that is not
    // one (ask is_integer() first).
    std::int32_t as_integer() const;
    // The bytes of a string; the view lives as long as this value. Throws
    // std::invalid_argument for a value that is not one (ask is_string()).
    std::string_view as_string() const;
    // The text form, as a script's final value is shown (a string in
    // quotes; "puts" prints a string argument without them).
    std::string text() const;

private:
    friend struct value_access;  // the interpreter's side of the conversion
    std::uint64_t word_ = 0;
    // The message of a value made by error(); empty otherwise.
    std::shared_ptr<const std::string> message_;
    // For a function value or a host function's, the id of the interpreter
    // it came from (unique for the life of the process, never reused); 0
    // for a value that belongs to no interpreter.
    std::uint64_t interpreter_ = 0;
};

// A function the host gives scripts. It receives the call's evaluated
// arguments, which it may read during the call and copy, and returns a value.
// An exception it throws does not leave the interpreter: the call writes
// "Runtime error: " and the exception's what() (or "host function failed"
// for an exception of another type) and yields the error value. Only
// std::bad_alloc is different: it stops the run as running out of memory
// anywhere does ("Fatal error: out of memory"). Returning a function value
// of another interpreter is a failure too: "Runtime error: host function
// returned a function of another interpreter".
using host_function = std::function<value(std::span<const value> arguments)>;

// Why a run ended before its end.
enum class stop_reason {
    none,
    stack_overflow,  // "Fatal error: stack overflow"
    interrupted,     // "Fatal error: interrupted": interrupt() was called
    out_of_memory,   // "Fatal error: out of memory": the memory limit, or the system's
    time_limit,      // "Fatal error: time limit exceeded"
};

// What a run, or a call, gives back.
struct run_result {
    // The script's final value (for call(), the function's); nothing when
    // the run stopped. A function value in it belongs to the interpreter
    // that ran it.
    velk::value value;
    // Its text form; empty when the value is nothing or the run stopped.
    std::string value_text;
    // Why the run stopped early; its fatal line is written to the
    // diagnostics.
    stop_reason stopped = stop_reason::none;
    // How many diagnostic lines (errors, warnings and fatal lines) it wrote.
    std::size_t diagnostics = 0;
};

// Threads: one thread at a time uses an interpreter, and the interpreter
// refuses the others. A thread uses it for the length of each call it makes
// on it, run() (or check(), or call()) included. A run happens on a thread
// of its own, which acts for the thread that started it (that one waits for
// the run): the calls of host functions, made there, are the run's (define,
// set, get and call; see below), and so are those of a host function of a
// run of another interpreter that a host function started. A call from any
// other thread meanwhile throws std::logic_error ("called while another
// thread uses the interpreter") and changes nothing. Which thread created
// the interpreter does not matter: while no thread uses it, any thread may,
// one after another (the host orders them). interrupt() is safe
// from any thread and from a signal handler; set_memory_limit and
// set_time_limit are safe from any thread at any time, a run in progress
// included (a change applies from the next run or check on). Values are not
// checked: each value that came from the interpreter or was given to it is
// used by one thread at a time too, the one that uses the interpreter (or
// any, between its uses). Destroying the interpreter while a thread uses it
// (a host function's thread included) is an error no check can catch. As
// run() waits for the run's thread, a host that keeps to one thread is
// safe. Separate interpreters may run on separate threads at once.
class VELK_EXPORT interpreter {
public:
    interpreter();
    ~interpreter();
    interpreter(const interpreter&) = delete;
    interpreter& operator=(const interpreter&) = delete;

    // What "puts" prints goes here (default: standard output). The sink must
    // outlive the runs that use it.
    void set_output(text_sink& sink);
    // Diagnostic lines go here (default: standard error).
    void set_diagnostics(text_sink& sink);
    // The native stack reserved for each run (default 1 GiB of address space,
    // committed only as used); it bounds how deeply a script can be nested
    // (parsing, printing deep values) and how deeply host functions can call
    // back into scripts. Calls of script functions do not use it: their depth
    // is bounded by the interpreter's own stack of calls (512 MiB) and the
    // memory limit. A reserve below minimum_stack_reserve is raised to it.
    void set_stack_reserve(std::size_t bytes);
    static constexpr std::size_t minimum_stack_reserve = std::size_t{4} << 20;
    // The most memory a run may take for the script's nodes, tables and
    // frames, with its source text counted too (0: no limit). Past it the
    // run stops with "Fatal error: out of memory", as it does when the
    // system has no more memory to give. A limit smaller than the default
    // counts the stacks too. The default keeps a recursion that never ends,
    // of any shape, to about 2 GB in all.
    void set_memory_limit(std::size_t bytes);
    static constexpr std::size_t default_memory_limit = std::size_t{1} << 30;
    // The longest a run may last, in seconds (0: no limit, the default).
    // Past it the run stops with "Fatal error: time limit exceeded". A run
    // is never stopped sooner than the limit: infinity, or a limit too long
    // for the system's clock to reach (past some 146 years), is no limit.
    // Throws std::invalid_argument for NaN or a negative number.
    void set_time_limit(double seconds);
    // When on, each diagnostic line starts with "NAME:LINE:COLUMN: ", the
    // place of the fault (lines and columns, in bytes, from 1; NAME is the
    // name given to run()).
    void set_locations(bool on);
    // When on, each run-time diagnostic line is followed by the calls of
    // script functions running at that moment, innermost first, one line
    // each ("  in NAME (NAME:LINE:COLUMN)", the call's name as written and
    // its place, NAME being the name given to run()); a run of calls made
    // from one place is folded after its first two ("  ... N more calls of
    // NAME"), and past 16 lines the rest is counted ("  ... N more calls").
    // A diagnostic about a name (unknown, not a function, a wrong number of
    // arguments) says first what the name holds. A fatal line is followed
    // by the calls running when the run stopped. Off by default.
    void set_backtraces(bool on);

    // Binds a host function to `name` in the root scope, as the built-ins
    // are bound: a script calls it like one, passes it around and can
    // replace it. Throws std::invalid_argument for an empty function, and
    // for a name a script cannot write (empty, or other than ASCII letters).
    void define(std::string_view name, host_function function);
    // Binds a value to `name` in the root scope (a function value is copied,
    // as a script's reference copies it); binding nothing unbinds the name.
    // Throws std::invalid_argument for a function value of another
    // interpreter, or for a name a script cannot write, and binds nothing.
    void set(std::string_view name, const value& bound);
    // The value bound to `name` in the root scope (the host's, the
    // built-ins', and the names earlier runs bound at their top level), or
    // no value when the name is not bound.
    std::optional<value> get(std::string_view name) const;
    // The names bound in the root scope, in byte order: the built-ins, the
    // host's, and the names earlier runs bound at their top level (what get
    // finds). For a host's completion of names, as velk -i has.
    std::vector<std::string> bound_names() const;
    // define, set, get and call may also be called from a host function
    // during a run. Copying a function value, like printing one (value::text),
    // takes no native stack however deep the value is nested, so any thread
    // may do it. Outside a run, define, set and get throw std::bad_alloc when memory runs out
    // (inside one, running out of memory stops the run); the interpreter
    // stays usable either way. Every call here but interrupt(),
    // set_memory_limit and set_time_limit throws std::logic_error while
    // another thread uses the interpreter (see "Threads"); otherwise the
    // setters above throw nothing but what set_time_limit says it throws.

    // Runs a script. Names it binds at its top level, and built-ins it
    // replaces, stay bound for the next run. `name` and `first_line` place
    // its diagnostics (see set_locations); a first line of 0 counts as 1.
    // No line number wraps: a `first_line` so large that a later line of the
    // text would be numbered past UINT32_MAX makes run() and check() throw
    // std::invalid_argument, and run nothing.
    // Errors in the script, running out of stack or memory, an interrupt and
    // the time limit are all reported in the result and the diagnostics, not
    // thrown. What run() throws: an exception thrown by the output or
    // diagnostics sink (the run stops where the sink threw, and the
    // exception reaches the caller unchanged); std::logic_error when called
    // from a host function during a run of the same interpreter (which that
    // call then reports as a run-time error). After either, the interpreter
    // stays usable: what the run bound before it stopped stays bound.
    run_result run(std::string_view source, std::string_view name = "<string>", std::uint32_t first_line = 1);
    // Parses a script without running it and writes its syntax diagnostics,
    // always with their place, including a block, call, parameter list or
    // string left open at the end of the text. Returns how many it wrote.
    // The limits and interrupt() apply to it as to a run, with the same
    // fatal lines. Throws what the diagnostics sink throws, and, like run(),
    // std::logic_error when called from a host function during a run.
    std::size_t check(std::string_view source, std::string_view name = "<string>", std::uint32_t first_line = 1);
    // Reads the file at `path` whole and runs it as run() does, with the
    // path as its name; a file longer than the memory limit is read no
    // further than it, and stops as a run out of memory. Throws
    // std::system_error when the file cannot be read, and runs nothing.
    run_result run_file(const std::string& path);

    // Calls `function` (a script's function value, a host function, or a
    // built-in that takes values: all but "if") with `arguments`, as a call
    // written in a script would, and gives back its value. The call runs as
    // a run does: on the run's stack, under the limits and interrupt(), with
    // its diagnostics counted in the result ("Runtime error: Invalid
    // signature for function call" for a wrong number of arguments, as in a
    // script). A function argument is copied, as a reference to it would
    // be, and the copy hangs from the root scope. Throws
    // std::invalid_argument for a value that is not a function, for "if",
    // and for a function value (called or given) of another interpreter.
    // From a host function during a run of the same interpreter the call
    // runs inside that run, on its stack and under its limits (the run's
    // diagnostics count its lines too); what stops it (its `stopped`) stops
    // the run as well, and an exception a sink throws reaches the host
    // function. From any other thread during a run it throws
    // std::logic_error (see "Threads").
    run_result call(const value& function, std::span<const value> arguments = {});
    run_result call(const value& function, std::initializer_list<value> arguments) {
        return call(function, std::span<const value>(arguments.begin(), arguments.size()));
    }

    // Stops the run in progress at its next call, with "Fatal error:
    // interrupted"; when no run is in progress, the next run stops at once.
    // Safe to call from any thread and from a signal handler.
    void interrupt() noexcept;

private:
    struct state;

public:
    // Makes the calling thread the interpreter's user while it lives, as
    // each call above (but interrupt(), set_memory_limit and set_time_limit)
    // does for its own length: granted unless another thread uses the
    // interpreter (see "Threads"), and granted again inside a claim of the
    // same thread (a call inside a call, a host function's call inside its
    // run). A claim that is not granted holds nothing. For a layer over this
    // interface that keeps state of its own beside the interpreter's (the C
    // interface keeps each call's message): what it touches under a granted
    // claim, no other thread touches meanwhile.
    class VELK_EXPORT claim {
    public:
        explicit claim(const interpreter& target) noexcept;
        ~claim();
        claim(const claim&) = delete;
        claim& operator=(const claim&) = delete;
        explicit operator bool() const noexcept { return granted_; }
        // Granted, and not inside another claim: no call on the interpreter
        // is in progress (nor a run), so it may be destroyed.
        bool outermost() const noexcept { return released_ != nullptr; }

    private:
        state* released_ = nullptr;  // the state whose user this claim made, to give back
        bool granted_ = false;
    };

private:
    stop_reason run_guarded(std::string_view source, std::exception_ptr& thrown, const std::function<void()>& work);
    run_result call_in_run(const value& function, std::span<const value> arguments);
    std::size_t finish(stop_reason stopped, const std::exception_ptr& thrown);
    std::unique_ptr<state> state_;
};

}  // namespace velk
