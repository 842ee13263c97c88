// Unit tests of the host's entries into scripts beyond run(): call() of a
// function value, run_file(), the value a run gives back, and the refusal of
// what a host could otherwise lose without a word (names no script can
// write, integers that do not fit, reading a value as what it is not).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <type_traits>

#include "runtime/build_kind.h"
#include "tests/unit/address_space_child.h"
#include "velk/velk.h"

namespace {

// Only a 32-bit integer (or a narrower one) makes an integer value; the
// rest does not compile rather than being cut or read as 0 or 1.
static_assert(std::is_convertible_v<std::int32_t, velk::value>);
static_assert(std::is_convertible_v<std::int16_t, velk::value>);
static_assert(std::is_convertible_v<std::uint16_t, velk::value>);
// Wider and unsigned types could hold values outside the 32-bit signed range; 3000000000 fits in a
// std::uint32_t but not in a std::int32_t.
static_assert(!std::is_convertible_v<long long, velk::value>);
static_assert(!std::is_convertible_v<std::int64_t, velk::value>);
static_assert(!std::is_convertible_v<std::uint32_t, velk::value>);
static_assert(!std::is_convertible_v<bool, velk::value>);
static_assert(!std::is_convertible_v<char, velk::value>);
static_assert(!std::is_convertible_v<double, velk::value>);
// Convertibility covers implicit conversions alone, so an explicit constructor would slip past the
// checks above; these two also rule out velk::value(x) written by hand.
static_assert(!std::is_constructible_v<velk::value, long long>);
static_assert(!std::is_constructible_v<velk::value, bool>);

// Gives each test a fresh interpreter whose output and diagnostics are captured in separate
// streams. The member order matters: the sinks refer to the streams and the interpreter is given
// the sinks, so the streams are declared first and destroyed last, and kept goes before the
// interpreter does.
class HostCallTest : public ::testing::Test {
protected:
    HostCallTest() {
        vm.set_output(output_sink);
        vm.set_diagnostics(diagnostics_sink);
        // Reads its first argument without checking the count, so a test must pass at least one
        // integer.
        vm.define("twice",
                  [](std::span<const velk::value> arguments) { return velk::value(arguments[0].as_integer() * 2); });
        // Copies the argument into the fixture, since the span is for the duration of the call.
        // This is how a test gets hold of a function that a script bound only inside another
        // function's call.
        vm.define("keep", [this](std::span<const velk::value> arguments) {
            kept = arguments[0];
            return velk::value();
        });
    }
    // Records a missing name as a failure and goes on with an empty value, because an ASSERT can't
    // be used in a function that returns something.
    velk::value get(const char* name) {
        std::optional<velk::value> bound = vm.get(name);
        EXPECT_TRUE(bound) << name;
        return bound ? *bound : velk::value();
    }
    std::ostringstream output, diagnostics;
    velk::ostream_sink output_sink{output}, diagnostics_sink{diagnostics};
    velk::interpreter vm;
    velk::value kept;
};

TEST_F(HostCallTest, CallsEveryKindOfFunctionAndGivesItsValue) {
    // The script ends with the bare name square, so the run's own value is that function. The call
    // outer(1) has to run here too, since it is what fills kept with inner before the table below
    // copies it.
    const velk::run_result defined = vm.run(
        "sub = [a, b]{ mathsub(a, b) } apply = [g, x]{ g(x) } "
        "outer = [k]{ inner = [n]{ mathmul(n, 3) } keep(inner) } outer(1) "
        "square = [n]{ mathmul(n, n) } square");
    ASSERT_EQ(defined.stopped, velk::stop_reason::none);
    struct call_case {
        const char* name;
        velk::value function;
        std::vector<velk::value> arguments;
        const char* text;
        const char* printed;
    };
    // The expected texts follow from the bodies: sub gives 10 - 3 = 7, square 9 * 9 = 81, inner 5
    // * 3 = 15, and apply hands 6 to square for 36. puts gives the number of its arguments, so "a"
    // and 1 print as a1 and give 2, and mathmul of nothing is 1.
    const call_case cases[] = {
        {"a script's function, from get", get("sub"), {10, 3}, "7", ""},
        {"a run's value", defined.value, {9}, "81", ""},
        {"one given to a host function", kept, {5}, "15", ""},
        {"a function given a function", get("apply"), {get("square"), 6}, "36", ""},
        {"a host function", get("twice"), {21}, "42", ""},
        {"a built-in", get("puts"), {"a", 1}, "2", "a1\n"},
        {"a built-in without arguments", get("mathmul"), {}, "1", ""},
        {"a function given a string", get("apply"), {get("puts"), "said"}, "1", "said\n"},
    };
    for (const call_case& each : cases) {
        SCOPED_TRACE(each.name);
        // Emptied for each case, so that what one call printed isn't counted for the next.
        output.str("");
        const velk::run_result result = vm.call(each.function, each.arguments);
        EXPECT_EQ(result.stopped, velk::stop_reason::none);
        EXPECT_EQ(result.value_text, each.text);
        EXPECT_EQ(result.value.text(), each.text);
        EXPECT_EQ(output.str(), each.printed);
        EXPECT_EQ(result.diagnostics, 0u);
    }
    EXPECT_EQ(diagnostics.str(), "");
    // A negative result comes back through as_integer() as well: 1 - 2 is -1.
    EXPECT_EQ(vm.call(get("sub"), {velk::value(1), velk::value(2)}).value.as_integer(), -1);
}

// A call is what a call written in a script is: it sees the names bound
// where the function hangs as they are now, and binds its parameters for
// this call only.
TEST_F(HostCallTest, ACallSeesTheScriptsNamesAndBindsItsParametersForItself) {
    vm.run("base = 100 add = [n]{ mathadd(base, n) }");
    // The function value is fetched once and used for both calls. The first gives 100 + 1 = 101;
    // after base is set to 0 the same value gives 0 + 2 = 2, so base is looked up at the call and
    // not stored with the function.
    const velk::value add = get("add");
    EXPECT_EQ(vm.call(add, {1}).value_text, "101");
    vm.set("base", velk::value(0));
    EXPECT_EQ(vm.call(add, {2}).value_text, "2");
    // If the call had left its parameter bound, this would give 2 instead of an unknown variable.
    EXPECT_EQ(vm.run("n").value_text, "##INTERNAL");
    EXPECT_EQ(diagnostics.str(), "Runtime error: Unknown variable\n");
}

TEST_F(HostCallTest, AWrongNumberOfArgumentsIsTheScriptsError) {
    // Locations are on so that the expected message, which has none, proves that a host call gets
    // no made-up place.
    vm.set_locations(true);
    vm.run("f = [a, b]{ a }");
    // The function takes two parameters; the counts lie on both sides of that, with no arguments
    // at all as the extreme.
    for (std::size_t count : {0u, 1u, 3u}) {
        SCOPED_TRACE(count);
        diagnostics.str("");
        const std::vector<velk::value> arguments(count, velk::value(1));
        const velk::run_result result = vm.call(get("f"), arguments);
        // A wrong count doesn't throw. It gives an error value and one diagnostic, as a wrong call
        // inside a script would, in contrast to a callee that is not a function.
        EXPECT_TRUE(result.value.is_error());
        EXPECT_EQ(result.value_text, "##INTERNAL");
        EXPECT_EQ(result.diagnostics, 1u);
        // A call from the host has no place in a script.
        EXPECT_EQ(diagnostics.str(), "Runtime error: Invalid signature for function call\n");
    }
}

TEST_F(HostCallTest, WhatIsNotAFunctionIsRefused) {
    // The block bound to code prints when it is run, so the empty output checked at the end shows
    // that it was refused before any of it ran.
    vm.run("code = { puts(1) } x = 5");
    struct refusal {
        const char* name;
        velk::value callee;
        const char* message;
    };
    // The built-in if is callable from a script but gets its own message: it decides which of its
    // arguments to evaluate, and a host could only pass values already evaluated.
    const refusal cases[] = {
        {"nothing", velk::value(), "velk::interpreter::call: not a function"},
        {"an integer", get("x"), "velk::interpreter::call: not a function"},
        {"a string", velk::value("f"), "velk::interpreter::call: not a function"},
        {"code", get("code"), "velk::interpreter::call: not a function"},
        {"an error", velk::value::error("no"), "velk::interpreter::call: not a function"},
        {"if", get("if"), "velk::interpreter::call: \"if\" takes its arguments as written, not values"},
    };
    for (const refusal& each : cases) {
        SCOPED_TRACE(each.name);
        try {
            vm.call(each.callee, {1, 2});
            ADD_FAILURE() << "called";
        } catch (const std::invalid_argument& refused) {
            EXPECT_STREQ(refused.what(), each.message);
        }
    }
    EXPECT_EQ(output.str(), "");
    EXPECT_EQ(diagnostics.str(), "");
}

TEST_F(HostCallTest, LimitsAndInterruptsStopACallAndTheNextIsFree) {
    // The smallest stack makes the endless recursion of deep end quickly.
    vm.set_stack_reserve(velk::interpreter::minimum_stack_reserve);
    vm.run(
        "deep = [ ]{ puts(deep()) } wide = [p, n]{ if(n, { p(p, mathsub(n, 1)) }, { 0 }) } "
        // spin: 2 to the n calls, never deeper than n.
        "spin = [n]{ if(n, { spin(mathsub(n, 1)) spin(mathsub(n, 1)) }) }");
    struct limit_case {
        const char* name;
        const char* function;
        // Called right before the call under test, while unset takes the limit off again before
        // the follow-up call. An interrupt needs no unset, since the run it stops uses it up.
        std::function<void()> set;
        std::function<void()> unset;
        velk::stop_reason reason;
        const char* line;
    };
    const limit_case cases[] = {
        {"stack", "deep", [] {}, [] {}, velk::stop_reason::stack_overflow, "Fatal error: stack overflow\n"},
        {"interrupt", "spin", [this] { vm.interrupt(); }, [] {}, velk::stop_reason::interrupted,
         "Fatal error: interrupted\n"},
        {"time", "spin", [this] { vm.set_time_limit(0.05); }, [this] { vm.set_time_limit(0); },
         velk::stop_reason::time_limit, "Fatal error: time limit exceeded\n"},
    };
    for (const limit_case& each : cases) {
        SCOPED_TRACE(each.name);
        diagnostics.str("");
        each.set();
        const velk::value function = get(each.function);
        // deep takes no parameters and spin takes one, so they need different calls. With 40, spin
        // would make about 2 to the 40 calls yet stay 40 deep, so it can't finish or run out of
        // stack before the interrupt or the time limit stops it. The name is compared as a
        // std::string because two char pointers would compare by address.
        const velk::run_result stopped =
            each.function == std::string("deep") ? vm.call(function) : vm.call(function, {40});
        EXPECT_EQ(stopped.stopped, each.reason);
        // A stopped call gives nothing at all, which differs from the error value of a call that
        // ran and failed.
        EXPECT_EQ(stopped.value.what(), velk::value::kind::nothing);
        EXPECT_EQ(stopped.value_text, "");
        EXPECT_EQ(diagnostics.str(), each.line);
        EXPECT_EQ(stopped.diagnostics, 1u);
        each.unset();
        // wide gets itself as p and passes it on, counting down from 10 to 0. That it gives 0
        // shows that the stop before it left no state behind that would stop the next call.
        EXPECT_EQ(vm.call(get("wide"), {get("wide"), 10}).value_text, "0");
    }
    // A stack of 1 GiB against 4 MiB of memory makes memory the limit reached first in a recursion
    // 2000000 deep; with the small stack from above this would end as a stack overflow.
    vm.set_stack_reserve(std::size_t{1} << 30);
    vm.set_memory_limit(4 << 20);
    diagnostics.str("");
    EXPECT_EQ(vm.call(get("wide"), {get("wide"), 2000000}).stopped, velk::stop_reason::out_of_memory);
    EXPECT_EQ(diagnostics.str(), "Fatal error: out of memory\n");
}

// As lua_pcall from a C function: a host function may call back into the
// script, inside the run that called it.
TEST_F(HostCallTest, AHostFunctionMayCallBackDuringARun) {
    std::vector<velk::stop_reason> seen;
    // Calls its first argument on each of the others and adds up the results. For f with 1, 2 and
    // 3 that is 10 + 20 + 30 = 60; with no further arguments the loop doesn't run and the sum is
    // 0.
    vm.define("each", [this, &seen](std::span<const velk::value> arguments) {
        std::int32_t sum = 0;
        for (std::size_t i = 1; i < arguments.size(); ++i) {
            const velk::run_result result = vm.call(arguments[0], {arguments[i]});
            seen.push_back(result.stopped);
            // The host function has to return something after a stop, but the value doesn't
            // matter: the enclosing run is stopped as well, as the overflow case below shows.
            if (result.stopped != velk::stop_reason::none) return velk::value::error("stopped");
            // An error value is handed on as it is, because as_integer() is for integers. This is
            // how the failure of mathsub(1) reaches the result of the run.
            if (!result.value.is_integer()) return result.value;
            sum += result.value.as_integer();
        }
        return velk::value(sum);
    });
    const velk::run_result result = vm.run("f = [n]{ puts(n) mathmul(n, 10) } each(f, 1, 2, 3) each(f)");
    EXPECT_EQ(result.value_text, "0");
    EXPECT_EQ(output.str(), "1\n2\n3\n");
    EXPECT_EQ(vm.run("each(f, 4)").value_text, "40");
    EXPECT_EQ(vm.run("each(mathsub, 1)").value_text, "##INTERNAL");
    EXPECT_EQ(diagnostics.str(), "Runtime error: called mathsub() with invalid arguments\n");

    // A call back that runs the stack out stops the whole run.
    vm.set_stack_reserve(velk::interpreter::minimum_stack_reserve);
    diagnostics.str("");
    seen.clear();
    // g calls each, which calls g again through the host, so every level adds native frames as
    // well as script calls. One message is expected however many levels the stop passes through.
    const velk::run_result deep = vm.run("g = [n]{ each(g, n) } g(1) puts(\"not reached\")");
    EXPECT_EQ(deep.stopped, velk::stop_reason::stack_overflow);
    ASSERT_FALSE(seen.empty());
    // The results are recorded as the nested calls return, innermost first, so the last entry
    // belongs to the outermost call back.
    EXPECT_EQ(seen.back(), velk::stop_reason::stack_overflow);
    EXPECT_EQ(diagnostics.str(), "Fatal error: stack overflow\n");
    EXPECT_EQ(vm.run("each(f, 5)").value_text, "50");
}

// The host's calls are on the same stack of calls as the script's, so a
// backtrace shows them, and the calls they were made in; a stop keeps the
// calls it stopped.
TEST_F(HostCallTest, BacktracesShowTheHostsCallsAndTheCallsTheyRunIn) {
    vm.define("apply", [this](std::span<const velk::value> arguments) {
        const velk::run_result result = vm.call(arguments[0], {arguments[1]});
        return result.stopped == velk::stop_reason::none ? result.value : velk::value::error("stopped");
    });
    vm.set_backtraces(true);
    vm.run("f = [n]{ mathsub(n) }\nrun = [n]{ apply(f, n) }\nrun(1)\n", "host.vlk");
    EXPECT_EQ(diagnostics.str(),
              "Runtime error: called mathsub() with invalid arguments\n"
              "  in a call from the host\n"
              "  in run (host.vlk:3:1)\n");
    diagnostics.str("");
    vm.call(get("f"), {1});
    // The count is checked before the call is entered, so this error has no line for a call from
    // the host, unlike the one before it.
    vm.call(get("f"), {1, 2});
    EXPECT_EQ(diagnostics.str(),
              "Runtime error: called mathsub() with invalid arguments\n"
              "  in a call from the host\n"
              "Runtime error: Invalid signature for function call\n");

    vm.set_stack_reserve(velk::interpreter::minimum_stack_reserve);
    diagnostics.str("");
    EXPECT_EQ(vm.run("g = [n]{ apply(g, n) }\ng(1)\n", "deep.vlk").stopped, velk::stop_reason::stack_overflow);
    const std::string written = diagnostics.str();
    // How many calls fit in the stack depends on the build and platform, so the test checks the
    // text up to the folded count and the text after it, and leaves the number open.
    const std::string folded =
        "Fatal error: stack overflow\n  in a call from the host\n  in a call from the host\n  ... ";
    ASSERT_EQ(written.substr(0, folded.size()), folded) << written;
    EXPECT_TRUE(written.ends_with(" more calls\n  in g (deep.vlk:2:1)\n")) << written;
    vm.set_backtraces(false);
    diagnostics.str("");
    // run and f are still bound from the first script; with backtraces off the same error is its
    // message alone.
    vm.run("run(1)");
    EXPECT_EQ(diagnostics.str(), "Runtime error: called mathsub() with invalid arguments\n");
}

TEST_F(HostCallTest, ACallFromAnotherThreadDuringARunIsRefused) {
    std::optional<std::string> refusal;
    vm.define("probe", [this, &refusal](std::span<const velk::value> arguments) {
        const velk::value& print = arguments[0];
        std::thread other([this, &refusal, &print] {
            try {
                vm.call(print, {1});
            } catch (const std::logic_error& refused) {
                refusal = refused.what();
            }
        });
        other.join();
        return velk::value(1);
    });
    vm.run("probe(puts)");
    EXPECT_EQ(refusal, "velk::interpreter::call: called while another thread uses the interpreter");
    EXPECT_EQ(output.str(), "");
}

// A function kept after the call it was made in has ended no longer sees
// that call's parameters (AddressSanitizer catches a link to the freed
// frame).
TEST_F(HostCallTest, AFunctionKeptPastItsCallIsSafeToCall) {
    // inner refers to k, a parameter of outer, whose call is over by the time the host calls
    // inner. The lookup of k fails with an error, mathadd warns about the non-numeric operand and
    // counts it as 0, and 5 + 0 gives 5.
    vm.run("outer = [k]{ inner = [n]{ mathadd(n, k) } keep(inner) } outer(10)");
    const velk::run_result result = vm.call(kept, {5});
    EXPECT_EQ(result.value_text, "5");
    EXPECT_EQ(diagnostics.str(),
              "Runtime error: Unknown variable\nRuntime warning: Math operation on non-numeric type\n");
}

TEST_F(HostCallTest, ARunGivesItsValueItself) {
    EXPECT_EQ(vm.run("x = 6 mathmul(x, 7)").value.as_integer(), 42);
    EXPECT_EQ(vm.run("\"text\"").value.as_string(), "text");
    EXPECT_EQ(vm.run("{}").value.what(), velk::value::kind::nothing);
    EXPECT_TRUE(vm.run("missing").value.is_error());
    // The interrupt is pending when the run starts, so even a script that is a single literal
    // gives nothing instead of 1.
    vm.interrupt();
    EXPECT_EQ(vm.run("1").value.what(), velk::value::kind::nothing);
}

TEST_F(HostCallTest, RunFileRunsAFileUnderItsPath) {
    // A name of this process's own: the same test of another build, run at
    // the same time on the machine, would write, run and remove the same file.
    const std::string path = testing::TempDir() + "velk_run_file." + std::to_string(::getpid()) + ".vlk";
    std::ofstream(path) << "puts(\"from a file\") missing";
    vm.set_locations(true);
    const velk::run_result result = vm.run_file(path);
    EXPECT_EQ(output.str(), "from a file\n");
    EXPECT_EQ(diagnostics.str(), path + ":1:21: Runtime error: Unknown variable\n");
    EXPECT_EQ(result.value_text, "##INTERNAL");
    std::remove(path.c_str());
    for (const std::string& unreadable : {path, testing::TempDir()}) {
        SCOPED_TRACE(unreadable);
        EXPECT_THROW(vm.run_file(unreadable), std::system_error);
    }
}

// An endless file is read no further than the memory limit.
TEST_F(HostCallTest, RunFileOfAFileLongerThanTheMemoryLimitStopsAsOutOfMemory) {
    vm.set_memory_limit(std::size_t{1} << 20);
    const velk::run_result result = vm.run_file("/dev/zero");
    EXPECT_EQ(result.stopped, velk::stop_reason::out_of_memory);
    EXPECT_EQ(output.str(), "");
    EXPECT_EQ(diagnostics.str(), "Fatal error: out of memory\n");
}

// With no memory limit, what the allocator gives is the bound: an endless
// file read under 100 MB more address space than the test has stops as a
// run out of memory does, with no std::bad_alloc.
TEST_F(HostCallTest, RunFileWithNoMemoryLimitStopsAsOutOfMemoryWhenMemoryRunsOut) {
    if (VELK_INSTRUMENTED) GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
    vm.set_memory_limit(0);
    expect_within_address_space(rlim_t{100} << 20, [&] {
        const bool stopped = vm.run_file("/dev/zero").stopped == velk::stop_reason::out_of_memory;
        return stopped && output.str().empty() && diagnostics.str() == "Fatal error: out of memory\n";
    });
}

TEST_F(HostCallTest, NamesNoScriptCanWriteAreRefused) {
    const auto host = [](std::span<const velk::value>) { return velk::value(1); };
    // Each name breaks the rule of letters alone in its own way: empty, a digit, an underscore, a
    // space, bytes outside ASCII, and a newline at the end.
    for (const char* name : {"", "f2", "my_func", "two words", "caf\xc3\xa9", "x\n"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(vm.define(name, host), std::invalid_argument);
        EXPECT_THROW(vm.set(name, velk::value(1)), std::invalid_argument);
        // Asking for such a name is no error; it is simply not bound, which also shows that the
        // refused define and set left nothing behind.
        EXPECT_FALSE(vm.get(name));
    }
    // Letters of both cases are accepted, in a function's name and in a variable's: Ab() gives 1,
    // zZ is 2, and the script adds them to 3.
    vm.define("Ab", host);
    vm.set("zZ", velk::value(2));
    EXPECT_EQ(vm.run("mathadd(Ab(), zZ)").value_text, "3");
}

}  // namespace
