// Unit tests of the C interface (velk/velk_c.h): each refusal is a status
// code with a message, never an exception; values cross as handles; a C
// host function gets its user pointer and may call back.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "velk/velk_c.h"

namespace {

// Both sinks of the fixture point here, each with its own string as `user`. Text is appended by
// length, so zero bytes survive and pieces add up. No test clears these strings, so an expectation
// compares everything written since the fixture was built.
void collect(void* user, const char* text, size_t length) { static_cast<std::string*>(user)->append(text, length); }

// Lets a `std::unique_ptr` own a handle; `unique_ptr` does not call its deleter for a null
// pointer.
struct interpreter_deleter {
    void operator()(velk_interpreter* interpreter) const { velk_free(interpreter); }
};
struct value_deleter {
    void operator()(velk_value* value) const { velk_value_free(value); }
};
using owned_value = std::unique_ptr<velk_value, value_deleter>;

// Expects success, so `number` must fit 32 bits. A refusal is recorded as a test failure, and the
// owner returned is then empty.
owned_value integer(std::int64_t number) {
    velk_value* made = nullptr;
    EXPECT_EQ(velk_value_new_integer(number, &made), VELK_OK);
    return owned_value(made);
}

// The text arrives in a buffer that the caller must give back with `velk_text_free`, so it is
// copied first. The copy goes by `length`, not by a terminator: the string a, zero byte, b gives
// five bytes, its quotes included.
std::string text_of(const velk_value* value) {
    char* text = nullptr;
    size_t length = 0;
    EXPECT_EQ(velk_value_text(value, &text, &length), VELK_OK);
    std::string copy(text, length);
    velk_text_free(text);
    return copy;
}

class CInterfaceTest : public ::testing::Test {
protected:
    // The sinks keep the addresses of two members, so the fixture must stay where it is for as
    // long as `vm` may write.
    CInterfaceTest() : vm(velk_new()) {
        velk_set_output(vm.get(), collect, &output);
        velk_set_diagnostics(vm.get(), collect, &diagnostics);
    }
    // Runs `source` and gives its value's text form.
    std::string run(std::string_view source) {
        // Starts zeroed, so that a refused run leaves a null value rather than an indeterminate
        // pointer.
        velk_result result{};
        // VELK_OK means only that the run took place: a script that fails still passes here and
        // shows as "##INTERNAL" in the text. The null argument leaves the source unnamed, and a
        // backtrace then calls it `<string>`.
        EXPECT_EQ(velk_run(vm.get(), source.data(), source.size(), nullptr, &result), VELK_OK)
            << velk_last_error(vm.get());
        const owned_value value(result.value);
        return text_of(value.get());
    }
    // Declared before `vm` on purpose: members are destroyed in reverse order, so the interpreter
    // goes while the strings its sinks write to still exist.
    std::string output, diagnostics;
    std::unique_ptr<velk_interpreter, interpreter_deleter> vm;
};

// count(...): adds its argument count to *user; calls its first argument
// back with the rest when that is a function.
velk_value* count_and_call(void* user, velk_interpreter* interpreter, const velk_value* const* arguments,
                           size_t count) {
    *static_cast<long*>(user) += static_cast<long>(count);
    // The count is tested first, because `arguments[0]` does not exist in a call without
    // arguments. Functions have no kind of their own here; they come under VELK_KIND_OTHER.
    if (count == 0 || velk_value_kind(arguments[0]) != VELK_KIND_OTHER) {
        velk_value* made = nullptr;
        velk_value_new_integer(static_cast<std::int64_t>(count), &made);
        return made;
    }
    velk_result result{};
    // `count` is at least 1 here, so `count - 1` cannot wrap. For `count(add, 5)` this calls `add`
    // with the one argument 5. Calling back into the running interpreter is allowed from its host
    // function, whereas `velk_run` is refused (see `runs_again`).
    if (velk_call(interpreter, arguments[0], arguments + 1, count - 1, &result) != VELK_OK)
        return velk_value_new_error(velk_last_error(interpreter));
    // The handle is passed on as this function's own result, so it is not freed here.
    return result.value;
}

// A null result is how a host function fails without a reason: the script gets the error value and
// the diagnostics say "host function failed".
velk_value* fails_without_a_value(void*, velk_interpreter*, const velk_value* const*, size_t) { return nullptr; }

// Hands the refusal's message to the script as a string, so a test can print it. If the inner run
// were accepted, the null result would show up as a failed host function instead.
velk_value* runs_again(void*, velk_interpreter* interpreter, const velk_value* const*, size_t) {
    // Refused, with VELK_ERROR_STATE: its message is what this returns.
    if (velk_run(interpreter, "1", 1, nullptr, nullptr) != VELK_ERROR_STATE) return nullptr;
    const char* message = velk_last_error(interpreter);
    return velk_value_new_string(message, std::strlen(message));
}

TEST_F(CInterfaceTest, RunsDefinesCallsAndGetsThroughHandles) {
    // Ends at 5: `count(1, 2, 3)` adds 3 and `count(add, 5)` adds 2.
    long calls = 0;
    ASSERT_EQ(velk_define(vm.get(), "count", count_and_call, &calls), VELK_OK);
    const owned_value base = integer(10);
    ASSERT_EQ(velk_set(vm.get(), "base", base.get()), VELK_OK);
    // `add` finds `base`, bound by the host before the run, so the last call gives 5 + 10 = 15.
    // That is the run's value, while the 3 from the first call goes to the output.
    EXPECT_EQ(run("puts(count(1, 2, 3)) add = [n]{ mathadd(n, base) } count(add, 5)"), "15");
    EXPECT_EQ(output, "3\n");
    EXPECT_EQ(calls, 5);

    velk_value* add = nullptr;
    ASSERT_EQ(velk_get(vm.get(), "add", &add), VELK_OK);
    // Takes ownership only; the raw `add` stays valid for the call below because `kept` lives to
    // the end of the test.
    const owned_value kept(add);
    const owned_value argument = integer(-3);
    const velk_value* arguments[] = {argument.get()};
    velk_result result{};
    // Calls the script's function after the run that made it has ended: -3 + 10 = 7.
    ASSERT_EQ(velk_call(vm.get(), add, arguments, 1, &result), VELK_OK);
    const owned_value value(result.value);
    std::int32_t number = 0;
    EXPECT_EQ(velk_value_integer(value.get(), &number), VELK_OK);
    EXPECT_EQ(number, 7);
    EXPECT_EQ(result.stopped, VELK_STOP_NONE);
    EXPECT_EQ(result.diagnostics, 0u);

    // The length is passed explicitly, since a terminator would end this string at its inner zero
    // byte. The text form adds two quotes, making 3 bytes into 5.
    const owned_value text(velk_value_new_string("a\0b", 3));
    const char* bytes = nullptr;
    size_t length = 0;
    ASSERT_EQ(velk_value_string(text.get(), &bytes, &length), VELK_OK);
    EXPECT_EQ(std::string(bytes, length), std::string("a\0b", 3));
    EXPECT_EQ(text_of(text.get()), std::string("\"a\0b\"", 5));
    EXPECT_EQ(std::string(velk_version()).find('.') != std::string::npos, true);
}

TEST_F(CInterfaceTest, AHostFunctionsRefusalsAndFailuresStayInTheRun) {
    velk_define(vm.get(), "again", runs_again, nullptr);
    velk_define(vm.get(), "empty", fails_without_a_value, nullptr);
    // `empty()` comes last, so its error value is the value of the whole run; `again()` only
    // contributes the printed line.
    EXPECT_EQ(run("puts(again()) empty()"), "##INTERNAL");
    EXPECT_EQ(output, "velk::interpreter::run: called during a run of the same interpreter\n");
    EXPECT_EQ(diagnostics, "Runtime error: host function failed\n");

    // Refused for the digit in the name. The null user pointer is harmless in this test only
    // because no script calls these functions: `count_and_call` writes through it.
    EXPECT_EQ(velk_define(vm.get(), "f2", count_and_call, nullptr), VELK_ERROR_ARGUMENT);
    EXPECT_STRNE(velk_last_error(vm.get()), "");
    EXPECT_EQ(velk_define(vm.get(), "fine", count_and_call, nullptr), VELK_OK);
    // A call that succeeds clears the message left by the refusal before it.
    EXPECT_STREQ(velk_last_error(vm.get()), "");
    EXPECT_EQ(velk_run(nullptr, "1", 1, nullptr, nullptr), VELK_ERROR_ARGUMENT);
}

TEST_F(CInterfaceTest, TheMessageOfEachRefusalNamesIt) {
    const owned_value five = integer(5);
    struct refusal {
        // Held as a callable so that the loop makes the call right before it reads the message;
        // calls made while the table is built would overwrite one another's messages.
        std::function<velk_status()> make;
        velk_status expected;
        const char* message;
    };
    velk_value* found = nullptr;
    const refusal cases[] = {
        {[&] { return velk_define(vm.get(), "f2", count_and_call, nullptr); }, VELK_ERROR_ARGUMENT,
         "velk::interpreter::define: not a name a script can write (ASCII letters only)"},
        {[&] { return velk_set(vm.get(), "", five.get()); }, VELK_ERROR_ARGUMENT,
         "velk::interpreter::set: not a name a script can write (ASCII letters only)"},
        {[&] { return velk_call(vm.get(), five.get(), nullptr, 0, nullptr); }, VELK_ERROR_ARGUMENT,
         "velk::interpreter::call: not a function"},
        {[&] { return velk_get(vm.get(), "missing", &found); }, VELK_ERROR_NOT_FOUND,
         "velk_get: the name is not bound"},
        {[&] { return velk_run_file(vm.get(), "/nonexistent/x.vlk", nullptr); }, VELK_ERROR_IO,
         "velk::interpreter::run_file: cannot read \"/nonexistent/x.vlk\": No such file or directory"},
        {[&] { return velk_set_time_limit(vm.get(), -1); }, VELK_ERROR_ARGUMENT,
         "velk::interpreter::set_time_limit: not 0 or more seconds (NaN or negative)"},
        {[&] { return velk_set(vm.get(), nullptr, five.get()); }, VELK_ERROR_ARGUMENT,
         "velk: a required argument is NULL"},
    };
    for (const refusal& each : cases) {
        SCOPED_TRACE(each.message);
        EXPECT_EQ(each.make(), each.expected);
        EXPECT_STREQ(velk_last_error(vm.get()), each.message);
    }
    // A refused `velk_get` leaves the caller's pointer as it was.
    EXPECT_EQ(found, nullptr);
}

TEST(CValues, IntegersOutside32BitsAndReadsOfAnotherKindAreRefused) {
    struct range_case {
        std::int64_t number;
        velk_status expected;
    };
    // The bounds are widened to 64 bits before 1 is added or taken away, since the same sum in
    // `int` would overflow.
    const range_case cases[] = {
        {INT32_MAX, VELK_OK},
        {INT32_MIN, VELK_OK},
        {std::int64_t{INT32_MAX} + 1, VELK_ERROR_TYPE},
        {std::int64_t{INT32_MIN} - 1, VELK_ERROR_TYPE},
        {3000000000LL, VELK_ERROR_TYPE},
    };
    for (const range_case& each : cases) {
        SCOPED_TRACE(each.number);
        velk_value* made = nullptr;
        EXPECT_EQ(velk_value_new_integer(each.number, &made), each.expected);
        // A handle is made exactly when the status is VELK_OK. For refused numbers the pointer
        // stays null, and the free below is then given null.
        EXPECT_EQ(made != nullptr, each.expected == VELK_OK);
        velk_value_free(made);
    }
    const owned_value text(velk_value_new_string("7", 1));
    // Any value other than 7 would do: finding 42 afterwards shows that the refused read neither
    // converted the string "7" nor wrote to the output argument.
    std::int32_t number = 42;
    EXPECT_EQ(velk_value_integer(text.get(), &number), VELK_ERROR_TYPE);
    EXPECT_EQ(number, 42);
    const owned_value seven = integer(7);
    const char* bytes = nullptr;
    size_t length = 0;
    EXPECT_EQ(velk_value_string(seven.get(), &bytes, &length), VELK_ERROR_TYPE);
    const owned_value nothing(velk_value_new_nothing());
    EXPECT_EQ(velk_value_kind(nothing.get()), VELK_KIND_NOTHING);
    const owned_value error(velk_value_new_error("no"));
    EXPECT_EQ(velk_value_kind(error.get()), VELK_KIND_ERROR);
    // The copy is a handle of its own, freed separately from `text`.
    const owned_value copy(velk_value_copy(text.get()));
    EXPECT_EQ(text_of(copy.get()), "\"7\"");
}

TEST_F(CInterfaceTest, BacktracesFollowTheDiagnosticsWhenTurnedOn) {
    EXPECT_EQ(run("f = [n]{ g } f(1)"), "##INTERNAL");
    ASSERT_EQ(velk_set_backtraces(vm.get(), 1), VELK_OK);
    EXPECT_EQ(run("f(2)"), "##INTERNAL");
    ASSERT_EQ(velk_set_backtraces(vm.get(), 0), VELK_OK);
    EXPECT_EQ(run("f(3)"), "##INTERNAL");
    // All three runs accumulate here. Only the middle one carries the extra lines, which shows
    // that the setting holds from one call to the next until it is changed.
    EXPECT_EQ(diagnostics,
              "Runtime error: Unknown variable\n"
              "Runtime error: Unknown variable\n  'g' is not bound\n  in f (<string>:1:1)\n"
              "Runtime error: Unknown variable\n");
    EXPECT_EQ(velk_set_backtraces(nullptr, 1), VELK_ERROR_ARGUMENT);
}

TEST_F(CInterfaceTest, AStoppedRunIsAResultNotAFailure) {
    velk_set_stack_reserve(vm.get(), 4u << 20);
    // Made with no run in progress, so it stops the next one before `puts(1)` prints anything.
    velk_interrupt(vm.get());
    velk_result result{};
    // The status says that the run was accepted; how it ended is in `result.stopped`. The 7 is the
    // length of the source.
    ASSERT_EQ(velk_run(vm.get(), "puts(1)", 7, "stopped", &result), VELK_OK);
    EXPECT_EQ(result.stopped, VELK_STOP_INTERRUPTED);
    EXPECT_EQ(velk_value_kind(result.value), VELK_KIND_NOTHING);
    // Freed by hand because `result` is used again for the next run.
    velk_value_free(result.value);
    // Each `puts` waits for its argument, which is another call of `f`, so the stack grows until
    // it overflows and nothing is ever printed.
    const std::string deep = "f = [ ]{ puts(f()) } f()";
    ASSERT_EQ(velk_run(vm.get(), deep.data(), deep.size(), nullptr, &result), VELK_OK);
    EXPECT_EQ(result.stopped, VELK_STOP_STACK_OVERFLOW);
    velk_value_free(result.value);
    EXPECT_EQ(diagnostics, "Fatal error: interrupted\nFatal error: stack overflow\n");
    EXPECT_EQ(output, "");
    size_t count = 0;
    ASSERT_EQ(velk_check(vm.get(), "{", 1, "open", &count), VELK_OK);
    EXPECT_EQ(count, 1u);
    // Back to the standard streams, then a sink again.
    EXPECT_EQ(velk_set_output(vm.get(), nullptr, nullptr), VELK_OK);
    EXPECT_EQ(velk_set_output(vm.get(), collect, &output), VELK_OK);
    // The value is 1 because `puts` gives the number of its arguments, not what it printed.
    EXPECT_EQ(run("puts(2)"), "1");
    EXPECT_EQ(output, "2\n");
}

// hold(): asks for a name that is not bound (the handle's message is now its
// refusal's), then holds the run until *user's other thread is done, and
// frees the interpreter, which inside its run frees nothing.
struct held_run {
    // Guards the two flags. `running` tells the other thread that the run is inside `hold`, and
    // `done` lets `hold` return.
    std::mutex mutex;
    std::condition_variable changed;
    bool running = false, done = false;
    std::string message_after;  // the handle's message once the other thread is done
};

velk_value* hold(void* user, velk_interpreter* interpreter, const velk_value* const*, size_t) {
    auto& held = *static_cast<held_run*>(user);
    velk_value* found = nullptr;
    if (velk_get(interpreter, "missing", &found) != VELK_ERROR_NOT_FOUND) return nullptr;
    std::unique_lock<std::mutex> lock(held.mutex);
    held.running = true;
    held.changed.notify_all();
    // Waiting releases the mutex, which the other thread needs before it can start. The predicate
    // covers spurious wake-ups.
    held.changed.wait(lock, [&] { return held.done; });
    velk_free(interpreter);
    // Read after the other thread's refusals, to show that they did not replace the message of
    // this thread's own failed `velk_get`.
    held.message_after = velk_last_error(interpreter);
    return velk_value_new_nothing();
}

// While a run holds the interpreter, another thread's every call on it is
// refused and changes nothing: not the bindings, the sinks, the settings,
// the handle's message or the handle itself (before, define, set and get
// acted under the running script, which then read freed slots). The limits
// and interrupt stay open to any thread; and once the run has ended, the
// other thread may use the interpreter.
TEST_F(CInterfaceTest, AnotherThreadIsRefusedWhileARunUsesTheInterpreter) {
    held_run held;
    ASSERT_EQ(velk_define(vm.get(), "hold", hold, &held), VELK_OK);
    std::string elsewhere;
    const owned_value five = integer(5);
    velk_value* puts_value = nullptr;
    // Fetched before the run begins, because the other thread's `velk_get` is refused while it
    // lasts.
    ASSERT_EQ(velk_get(vm.get(), "puts", &puts_value), VELK_OK);
    const owned_value print(puts_value);
    const velk_value* arguments[] = {five.get()};
    velk_value* found = nullptr;
    size_t count = 0;
    struct entry {
        const char* name;
        std::function<velk_status()> call;
        velk_status expected;
    };
    // Each entry that would change something has a trace checked later: the names `made` and
    // `given`, the sink `elsewhere`, `found`, `count`, and the form of the diagnostic that the run
    // prints after `hold()`.
    const entry entries[] = {
        {"define", [&] { return velk_define(vm.get(), "made", count_and_call, nullptr); }, VELK_ERROR_STATE},
        {"set", [&] { return velk_set(vm.get(), "given", five.get()); }, VELK_ERROR_STATE},
        {"get", [&] { return velk_get(vm.get(), "puts", &found); }, VELK_ERROR_STATE},
        {"call", [&] { return velk_call(vm.get(), print.get(), arguments, 1, nullptr); }, VELK_ERROR_STATE},
        {"run", [&] { return velk_run(vm.get(), "puts(9)", 7, nullptr, nullptr); }, VELK_ERROR_STATE},
        {"run_file", [&] { return velk_run_file(vm.get(), "/nonexistent/x.vlk", nullptr); }, VELK_ERROR_STATE},
        {"check", [&] { return velk_check(vm.get(), "{", 1, nullptr, &count); }, VELK_ERROR_STATE},
        {"set_output", [&] { return velk_set_output(vm.get(), collect, &elsewhere); }, VELK_ERROR_STATE},
        {"set_diagnostics", [&] { return velk_set_diagnostics(vm.get(), collect, &elsewhere); }, VELK_ERROR_STATE},
        {"set_stack_reserve", [&] { return velk_set_stack_reserve(vm.get(), 4u << 20); }, VELK_ERROR_STATE},
        {"set_locations", [&] { return velk_set_locations(vm.get(), 1); }, VELK_ERROR_STATE},
        {"set_backtraces", [&] { return velk_set_backtraces(vm.get(), 1); }, VELK_ERROR_STATE},
        {"free (it gives no status; the handle is used below)",
         [&] {
             // `velk_free` returns nothing, so the status below is fixed and the real check is the
             // message. The entries after this one, and the rest of the test, need the handle to
             // be still alive.
             velk_free(vm.get());
             return VELK_ERROR_STATE;
         },
         VELK_ERROR_STATE},
        {"set_memory_limit", [&] { return velk_set_memory_limit(vm.get(), 0); }, VELK_OK},
        {"set_time_limit", [&] { return velk_set_time_limit(vm.get(), 0); }, VELK_OK},
    };
    std::thread other([&] {
        std::unique_lock<std::mutex> lock(held.mutex);
        // Without this wait the calls could come before the run and be accepted. The lock is then
        // kept through the loop, so `hold` cannot go on until the last entry is checked.
        held.changed.wait(lock, [&] { return held.running; });
        for (const entry& each : entries) {
            SCOPED_TRACE(each.name);
            EXPECT_EQ(each.call(), each.expected);
            // Read on the thread that made the call: at this moment the run's thread has a
            // different message for the same handle.
            EXPECT_STREQ(velk_last_error(vm.get()),
                         each.expected == VELK_OK ? "" : "velk: called while another thread uses the interpreter");
        }
        held.done = true;
        held.changed.notify_all();
    });
    // The failing `f(1)` comes after `hold()` on purpose: had the other thread turned on locations
    // or backtraces, or moved the sinks, its diagnostic would look different or land in
    // `elsewhere`.
    EXPECT_EQ(run("hold() f = [n]{ g } f(1)"), "##INTERNAL");
    // Joined before `found`, `count` and `elsewhere` are read, since the other thread's calls were
    // given their addresses.
    other.join();
    EXPECT_EQ(held.message_after, "velk_get: the name is not bound");
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(output, "");
    EXPECT_EQ(diagnostics, "Runtime error: Unknown variable\n");
    EXPECT_EQ(elsewhere, "");

    // With the run over, a new thread is accepted. The two names are not found, so the refused
    // define and set left nothing behind.
    std::thread([&] {
        EXPECT_EQ(velk_get(vm.get(), "made", &found), VELK_ERROR_NOT_FOUND);
        EXPECT_EQ(velk_get(vm.get(), "given", &found), VELK_ERROR_NOT_FOUND);
        EXPECT_EQ(run("puts(5)"), "1");
    }).join();
    // Only the 5 appears: neither the refused `puts(9)` nor the refused call of `print` ran later.
    EXPECT_EQ(output, "5\n");
}

}  // namespace
