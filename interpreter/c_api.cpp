// velk interpreter: the C interface (include/velk/velk_c.h) over the C++ one.
// Each entry catches whatever the C++ side throws and turns it into a status
// code and a message kept in the handle: no exception may cross into C. Each
// entry that takes an interpreter claims it first (velk::interpreter::claim),
// and one made while another thread uses it touches nothing of the handle.
#include "velk/velk_c.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

#include "runtime/messages.h"
#include "velk/velk.h"

// A C caller holds this as an opaque pointer. A handle given out by an entry belongs to the caller
// until velk_value_free; the arguments lent to a host function are the exception.
struct velk_value {
    velk::value held;
};

// give_result casts stop_reason to velk_stop by number alone, so a reason listed here that is
// renumbered on one side stops the build instead of being reported as another.
static_assert(static_cast<int>(velk::stop_reason::time_limit) == VELK_STOP_TIME_LIMIT &&
              static_cast<int>(velk::stop_reason::out_of_memory) == VELK_STOP_OUT_OF_MEMORY &&
              static_cast<int>(velk::stop_reason::interrupted) == VELK_STOP_INTERRUPTED &&
              static_cast<int>(velk::stop_reason::stack_overflow) == VELK_STOP_STACK_OVERFLOW);
// The same guard for the cast in velk_value_kind.
static_assert(static_cast<int>(velk::value::kind::other) == VELK_KIND_OTHER &&
              static_cast<int>(velk::value::kind::error) == VELK_KIND_ERROR &&
              static_cast<int>(velk::value::kind::string) == VELK_KIND_STRING &&
              static_cast<int>(velk::value::kind::integer) == VELK_KIND_INTEGER);

namespace {

// A sink that hands text to a C function.
class callback_sink final : public velk::text_sink {
public:
    callback_sink(velk_text_fn write, void* user) : write_(write), user_(user) {}
    void write(std::string_view text) override { write_(user_, text.data(), text.size()); }

private:
    velk_text_fn write_;
    void* user_;
};

}  // namespace

namespace {
// Numbers the handles for as long as the process lives.
std::atomic<std::uint64_t> handles_made{0};
}  // namespace

// The sinks are declared before the interpreter, which goes first.
struct velk_interpreter {
    // Tells this handle from a later one made at the same address.
    const std::uint64_t serial = handles_made.fetch_add(1, std::memory_order_relaxed) + 1;
    velk::stdio_sink standard_output{stdout};
    velk::stdio_sink standard_diagnostics{stderr};
    std::unique_ptr<callback_sink> output;
    std::unique_ptr<callback_sink> diagnostics;
    velk::interpreter vm;
    std::string last_error;
};

namespace {

// The message of a call refused because another thread uses the interpreter.
const char* used_by_another_thread() {
    static const std::string text = "velk: " + std::string(velk::messages::another_thread_uses_it);
    return text.c_str();
}

// The message of this thread's last call on `about` that failed while
// another thread used it: such a call must leave the handle alone (the other
// thread may be writing or reading its message), so its message is kept
// here, and velk_last_error gives it to this thread until its next call on
// `about` is made. Trivially destructible: a run's thread (a host function
// of another interpreter) may make such a call, and no thread_local object
// with a destructor is used on one.
struct failure_elsewhere {
    // The handle, by its address and its serial: another thread may free it
    // and a new one be made at the same address.
    const velk_interpreter* about = nullptr;
    std::uint64_t serial = 0;
    char message[192] = {};
};
thread_local constinit failure_elsewhere failed_elsewhere;

// Whether this thread's kept message is about `interpreter`, a live handle.
bool failed_elsewhere_about(const velk_interpreter* interpreter) noexcept {
    return failed_elsewhere.about == interpreter && failed_elsewhere.serial == interpreter->serial;
}

// Keeps `message` (cut to fit) as this thread's and gives `status`.
velk_status failed_while_used_elsewhere(const velk_interpreter& self, velk_status status,
                                        const char* message) noexcept {
    failed_elsewhere.about = &self;
    failed_elsewhere.serial = self.serial;
    std::snprintf(failed_elsewhere.message, sizeof failed_elsewhere.message, "%s", message);
    return status;
}

// Where a failure's message goes: into the handle when this thread uses the
// interpreter, else into this thread's failed_elsewhere. A message it cannot
// keep is dropped.
struct failure_record {
    velk_interpreter& self;
    bool in_handle;

    velk_status operator()(velk_status status, const char* message) const noexcept {
        if (!in_handle) return failed_while_used_elsewhere(self, status, message);
        try {
            self.last_error = message;
        } catch (...) {
            self.last_error.clear();
        }
        return status;
    }
};

// A refusal of the work's own, with its message (velk_get's NOT_FOUND).
struct refusal {
    velk_status status;
    const char* message;
};

// What an entry does while another thread uses the interpreter.
enum class elsewhere { refuse, proceed };

// Claims the interpreter, runs `work`, and turns what it throws into a
// status and a message. The message is copied inside its handler, while the
// exception still lives. `work` returns nothing, or an optional refusal.
// Load-bearing: this is the only way into the C++ interface, so that nothing
// thrown reaches a C caller (or a ctypes one), and the one place where the C
// interface asks which thread may use the interpreter: while another thread
// uses it, an entry is refused (VELK_ERROR_STATE) before it reads or writes
// anything of the handle, or, for the entries velk.h makes safe from any
// thread (`proceed`), runs and leaves its message with the calling thread.
template <class Work>
velk_status guarded(velk_interpreter* self, Work&& work, elsewhere when_used_elsewhere = elsewhere::refuse) noexcept {
    if (!self) return VELK_ERROR_ARGUMENT;
    const velk::interpreter::claim held(self->vm);
    const failure_record failed{*self, static_cast<bool>(held)};
    if (!held && when_used_elsewhere == elsewhere::refuse) return failed(VELK_ERROR_STATE, used_by_another_thread());
    if (failed_elsewhere_about(self)) failed_elsewhere.about = nullptr;
    try {
        if constexpr (std::is_void_v<std::invoke_result_t<Work>>) {
            std::forward<Work>(work)();
        } else if (const std::optional<refusal> refused = std::forward<Work>(work)()) {
            return failed(refused->status, refused->message);
        }
        return failed(VELK_OK, "");
    } catch (const std::invalid_argument& refused) {
        return failed(VELK_ERROR_ARGUMENT, refused.what());
    } catch (const std::logic_error& refused) {  // a run during a run
        return failed(VELK_ERROR_STATE, refused.what());
    } catch (const std::system_error& unreadable) {
        return failed(VELK_ERROR_IO, unreadable.what());
    } catch (const std::bad_alloc&) {
        return failed(VELK_ERROR_MEMORY, "out of memory");
    } catch (const std::exception& other) {
        return failed(VELK_ERROR_FAILED, other.what());
    } catch (...) {
        return failed(VELK_ERROR_FAILED, "unknown failure");
    }
}

// The nothrow form gives null when memory runs out, so the entries that have no interpreter handle
// can report it.
velk_value* new_value(velk::value held) noexcept { return new (std::nothrow) velk_value{std::move(held)}; }

// Fills a C result from a C++ one; its value is new.
void give_result(const velk::run_result& from, velk_result* to) {
    if (!to) return;
    // Cleared first, so that if the copy below throws, the caller finds null and not an old
    // pointer it might free again.
    to->value = nullptr;
    std::unique_ptr<velk_value> value(new velk_value{from.value});
    to->stopped = static_cast<velk_stop>(from.stopped);
    to->diagnostics = from.diagnostics;
    to->value = value.release();
}

// For use inside guarded, which turns this exception into VELK_ERROR_ARGUMENT and keeps its
// message.
void need(bool given) {
    if (!given) throw std::invalid_argument("velk: a required argument is NULL");
}

// A C host function as a C++ one: the arguments are lent as handles, and
// the value it returns is taken.
velk::host_function adapt(velk_host_fn function, void* user, velk_interpreter* self) {
    // Only raw pointers are captured, so `user` must stay valid for as long as the function can be
    // called.
    return [function, user, self](std::span<const velk::value> arguments) -> velk::value {
        std::vector<velk_value> lent;
        lent.reserve(arguments.size());
        for (const velk::value& argument : arguments) lent.push_back(velk_value{argument});
        // C gets an array of pointers, so the handles sit in one vector and their addresses in
        // another. Addresses are taken once `lent` is full, since growth would leave them
        // dangling. The handles die when this call ends: a host function may read or copy them,
        // but not keep or free them.
        std::vector<const velk_value*> pointers;
        pointers.reserve(lent.size());
        for (const velk_value& argument : lent) pointers.push_back(&argument);
        // The returned handle is deleted here, so it must be one of its own: to give back an
        // argument, the host function returns a velk_value_copy of it.
        const std::unique_ptr<velk_value> returned(function(user, self, pointers.data(), pointers.size()));
        // An error with no message: "host function failed".
        if (!returned) return velk::value::error("");
        return std::move(returned->held);
    };
}

}  // namespace

extern "C" {

const char* velk_version(void) { return VELK_LIBRARY_VERSION; }

velk_interpreter* velk_new(void) {
    // With no handle there is no last_error either; null is the only sign of failure.
    try {
        return new velk_interpreter;
    } catch (...) {
        return nullptr;
    }
}

void velk_free(velk_interpreter* interpreter) {
    if (!interpreter) return;
    if (failed_elsewhere_about(interpreter)) failed_elsewhere.about = nullptr;
    {
        // Load-bearing: neither another thread's use nor a run (a host
        // function's velk_free) may have the interpreter deleted under it.
        const velk::interpreter::claim held(interpreter->vm);
        if (!held) failed_while_used_elsewhere(*interpreter, VELK_ERROR_STATE, used_by_another_thread());
        if (!held.outermost()) return;
    }
    delete interpreter;
}

const char* velk_last_error(const velk_interpreter* interpreter) {
    if (!interpreter) return "";
    if (failed_elsewhere_about(interpreter)) return failed_elsewhere.message;
    const velk::interpreter::claim held(interpreter->vm);
    // The handle's message may be changing on the thread that uses it.
    if (!held) return used_by_another_thread();
    return interpreter->last_error.c_str();
}

velk_status velk_set_output(velk_interpreter* interpreter, velk_text_fn write, void* user) {
    return guarded(interpreter, [&] {
        if (!write) {
            interpreter->vm.set_output(interpreter->standard_output);
            interpreter->output.reset();
            return;
        }
        // The order matters: build the new sink, point the interpreter at it, and only then let
        // the assignment destroy the old one. If an earlier step throws, `output` still owns the
        // old sink. Moving the unique_ptr does not move the sink, so the reference given to
        // set_output stays good.
        auto sink = std::make_unique<callback_sink>(write, user);
        interpreter->vm.set_output(*sink);
        interpreter->output = std::move(sink);
    });
}

velk_status velk_set_diagnostics(velk_interpreter* interpreter, velk_text_fn write, void* user) {
    // As in velk_set_output, the interpreter is switched before the old sink is destroyed.
    return guarded(interpreter, [&] {
        if (!write) {
            interpreter->vm.set_diagnostics(interpreter->standard_diagnostics);
            interpreter->diagnostics.reset();
            return;
        }
        auto sink = std::make_unique<callback_sink>(write, user);
        interpreter->vm.set_diagnostics(*sink);
        interpreter->diagnostics = std::move(sink);
    });
}

velk_status velk_set_memory_limit(velk_interpreter* interpreter, size_t bytes) {
    return guarded(
        interpreter, [&] { interpreter->vm.set_memory_limit(bytes); }, elsewhere::proceed);
}

velk_status velk_set_time_limit(velk_interpreter* interpreter, double seconds) {
    return guarded(
        interpreter, [&] { interpreter->vm.set_time_limit(seconds); }, elsewhere::proceed);
}

velk_status velk_set_stack_reserve(velk_interpreter* interpreter, size_t bytes) {
    return guarded(interpreter, [&] { interpreter->vm.set_stack_reserve(bytes); });
}

velk_status velk_set_locations(velk_interpreter* interpreter, int on) {
    return guarded(interpreter, [&] { interpreter->vm.set_locations(on != 0); });
}

velk_status velk_set_backtraces(velk_interpreter* interpreter, int on) {
    return guarded(interpreter, [&] { interpreter->vm.set_backtraces(on != 0); });
}

void velk_interrupt(velk_interpreter* interpreter) {
    // Does not go through guarded, which would write last_error while the run being interrupted
    // may be using it. interrupt is noexcept, so nothing can escape into C.
    if (interpreter) interpreter->vm.interrupt();
}

velk_status velk_run(velk_interpreter* interpreter, const char* source, size_t length, const char* name,
                     velk_result* result) {
    return guarded(interpreter, [&] {
        // A null source is taken only with length 0, and then stands for an empty program.
        need(source || length == 0);
        const velk::run_result ran =
            interpreter->vm.run(std::string_view(source ? source : "", length), name ? name : "<string>");
        give_result(ran, result);
    });
}

velk_status velk_run_file(velk_interpreter* interpreter, const char* path, velk_result* result) {
    return guarded(interpreter, [&] {
        need(path);
        give_result(interpreter->vm.run_file(path), result);
    });
}

velk_status velk_check(velk_interpreter* interpreter, const char* source, size_t length, const char* name,
                       size_t* count) {
    return guarded(interpreter, [&] {
        need(source || length == 0);
        const std::size_t written =
            interpreter->vm.check(std::string_view(source ? source : "", length), name ? name : "<string>");
        // `count` is optional, and is written only when the check did not throw.
        if (count) *count = written;
    });
}

velk_status velk_call(velk_interpreter* interpreter, const velk_value* function, const velk_value* const* arguments,
                      size_t count, velk_result* result) {
    return guarded(interpreter, [&] {
        need(function && (arguments || count == 0));
        std::vector<velk::value> given;
        given.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            // One null among the arguments refuses the whole call before the function runs.
            need(arguments[i]);
            given.push_back(arguments[i]->held);
        }
        give_result(interpreter->vm.call(function->held, given), result);
    });
}

velk_status velk_define(velk_interpreter* interpreter, const char* name, velk_host_fn function, void* user) {
    return guarded(interpreter, [&] {
        need(name && function);
        interpreter->vm.define(name, adapt(function, user, interpreter));
    });
}

velk_status velk_set(velk_interpreter* interpreter, const char* name, const velk_value* value) {
    return guarded(interpreter, [&] {
        need(name && value);
        // The interpreter is given the held value, not the handle, which the caller still has to
        // free.
        interpreter->vm.set(name, value->held);
    });
}

velk_status velk_get(velk_interpreter* interpreter, const char* name, velk_value** value) {
    return guarded(interpreter, [&]() -> std::optional<refusal> {
        need(name && value);
        *value = nullptr;
        std::optional<velk::value> bound = interpreter->vm.get(name);
        if (!bound) return refusal{VELK_ERROR_NOT_FOUND, "velk_get: the name is not bound"};
        *value = new velk_value{std::move(*bound)};
        return std::nullopt;
    });
}

velk_value* velk_value_new_nothing(void) { return new_value(velk::value()); }

velk_status velk_value_new_integer(int64_t number, velk_value** value) {
    if (!value) return VELK_ERROR_ARGUMENT;
    *value = nullptr;
    // The parameter is wider than a velk integer so that a number out of range is refused and not
    // cut: 2147483647 passes, 2147483648 gives VELK_ERROR_TYPE and leaves a null value.
    if (number < std::numeric_limits<std::int32_t>::min() || number > std::numeric_limits<std::int32_t>::max())
        return VELK_ERROR_TYPE;
    *value = new_value(velk::value(static_cast<std::int32_t>(number)));
    return *value ? VELK_OK : VELK_ERROR_MEMORY;
}

velk_value* velk_value_new_string(const char* bytes, size_t length) {
    if (!bytes && length) return nullptr;
    // No interpreter handle is involved, so guarded cannot be used and exceptions are stopped
    // here.
    try {
        return new_value(velk::value(std::string_view(bytes ? bytes : "", length)));
    } catch (...) {
        return nullptr;
    }
}

velk_value* velk_value_new_error(const char* message) {
    try {
        return new_value(velk::value::error(message ? message : ""));
    } catch (...) {
        return nullptr;
    }
}

velk_value* velk_value_copy(const velk_value* value) { return value ? new_value(value->held) : nullptr; }

void velk_value_free(velk_value* value) { delete value; }

velk_kind velk_value_kind(const velk_value* value) {
    return value ? static_cast<velk_kind>(value->held.what()) : VELK_KIND_NOTHING;
}

velk_status velk_value_integer(const velk_value* value, int32_t* number) {
    if (!value || !number) return VELK_ERROR_ARGUMENT;
    if (!value->held.is_integer()) return VELK_ERROR_TYPE;
    *number = value->held.as_integer();
    return VELK_OK;
}

velk_status velk_value_string(const velk_value* value, const char** bytes, size_t* length) {
    if (!value || !bytes || !length) return VELK_ERROR_ARGUMENT;
    if (!value->held.is_string()) return VELK_ERROR_TYPE;
    // Nothing is copied: the bytes are good only while the value's handle lives, and `length`, not
    // a NUL byte, marks their end.
    const std::string_view text = value->held.as_string();
    *bytes = text.data();
    *length = text.size();
    return VELK_OK;
}

velk_status velk_value_text(const velk_value* value, char** text, size_t* length) {
    if (!value || !text) return VELK_ERROR_ARGUMENT;
    *text = nullptr;
    try {
        const std::string form = value->held.text();
        // One byte more for the closing NUL, which `length` leaves out: the form "abc" takes 4
        // bytes and reports 3.
        auto* copy = static_cast<char*>(std::malloc(form.size() + 1));
        if (!copy) return VELK_ERROR_MEMORY;
        std::memcpy(copy, form.data(), form.size());
        copy[form.size()] = '\0';
        *text = copy;
        if (length) *length = form.size();
        return VELK_OK;
    } catch (const std::bad_alloc&) {
        return VELK_ERROR_MEMORY;
    } catch (...) {
        return VELK_ERROR_FAILED;
    }
}

// Pairs with the malloc in velk_value_text. Callers use this and not their own free, which may
// belong to another C runtime.
void velk_text_free(char* text) { std::free(text); }

}  // extern "C"
