// libFuzzer harness for the embedding interface (include/velk/velk.h). The
// input is a list of calls, one a line, on two interpreters (0 and 1, picked
// by the parity of the character after the code): runs and checks of short
// scripts, set, get, define, the limits and the sinks, interrupt, destroying
// and re-creating an interpreter, and values of a third one already
// destroyed. Every interpreter starts with a 16 MiB memory limit, the
// smallest stack reserve and a 0.2 s time limit. Built with -DVELK_FUZZ=ON
// (clang). A line is a code, a character, an optional space and the rest:
//   rN SCRIPT    run SCRIPT in N ("\n" is a line feed; N / 2 picks the first
//                line: 1, 0, 77 or one so large that 4 lines are too many)
//   cN SCRIPT    check it
//   sN NAME=V    set NAME in N to the value V (below)
//   gN NAME      get NAME from N and keep the value (in a pool of 16)
//   fN NAME=OPS  define NAME in N as a host function that performs OPS, the
//                rest of the line: calls as these, separated by '|', and
//                the host function's own:
//                  aK      keep its argument K
//                  =V      return the value V
//                  !eMSG   return value::error(MSG)
//                  !tMSG !lMSG !iMSG   throw runtime_error, logic_error or
//                          invalid_argument; !m bad_alloc; ! anything else 42
//   FN NAME      define an empty function (refused)
//   CN V,V...    call the first value in N with the others as arguments
//   xN / nN      destroy N / make a new N in its place
//   iN           interrupt N
//   lN mK tK sK pK   N's memory limit (16M, 1M, 64K, 4K, 1), time limit
//                (0.2, 0.02, 0.001, 0, inf, 1e300, -0, -1, -inf, NaN),
//                stack reserve (the least, 0, 8M) or locations (K odd: on)
//   oN oK dK     N's output or diagnostics sink: K 0 counts, K > 0 throws
//                past (K - 1) * 40 bytes
//   z SCRIPT     make a third interpreter with a host function h and a
//                string s, run SCRIPT, keep f, g, h, s, x and puts, destroy it
//   vK kK dK     inspect, copy or drop the kept value K
// A value V is pK (kept value K), aK (the host function's argument K),
// iNUMBER, sTEXT, eMESSAGE (an error), gN NAME (N's NAME), or nothing.
// fuzz/regressions/host/ has examples.
//
// Besides crashes, sanitizer reports and leaks, it checks what the header
// promises: define, set and get are never refused as from another thread
// (the harness is one host thread, and a run's thread acts for the thread
// that started it, a host function's run of the other interpreter
// included); set refuses a function value (a script's or a host function's)
// exactly when it comes from another interpreter, with
// std::invalid_argument, and define and set refuse exactly the names no
// script can write; call refuses exactly a value that cannot be called and
// a function value, called or given, of another interpreter; a host
// function returning one makes one run-time error line; run(), check() and
// call() throw only what a sink throws (and logic_error when the
// interpreter is running, invalid_argument for a first line too large); a
// run's or a call's diagnostics count is the lines its sink received; a
// value's kind, integer, string and text agree, and as_integer and
// as_string refuse the other kinds. Anything else escaping a call is a
// finding.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "interpreter/value_access.h"
#include "parser/names.h"
#include "velk/velk.h"

namespace {

[[noreturn]] void finding(std::string_view what) {
    std::fprintf(stderr, "velk_fuzz_host: %.*s\n", static_cast<int>(what.size()), what.data());
    std::abort();
}

// The finding of a call refused although its thread uses the interpreter.
std::string used_elsewhere_refusal(std::string_view entry) {
    return std::string(entry) + " refused as from another thread, on the thread that uses the interpreter";
}

// What the harness's sinks throw when armed.
struct sink_failure : std::exception {
    const char* what() const noexcept override { return "velk_fuzz_host: sink failure"; }
};

// A sink that counts what it receives (writes, and the lines that report a
// host function returning another interpreter's function), and, when armed,
// throws once its total passes a number of bytes.
class fuzz_sink final : public velk::text_sink {
public:
    void write(std::string_view text) override {
        if (throw_after_ && bytes_ + text.size() > *throw_after_) {
            ++thrown_;
            throw sink_failure();
        }
        bytes_ += text.size();
        ++writes_;
        for (std::size_t at = text.find(foreign_line); at != std::string_view::npos;
             at = text.find(foreign_line, at + 1))
            ++foreign_lines_;
    }
    void arm(std::optional<std::size_t> throw_after) {
        throw_after_ = throw_after;
        bytes_ = 0;
    }
    bool armed() const { return throw_after_.has_value(); }
    std::size_t writes() const { return writes_; }
    std::size_t thrown() const { return thrown_; }
    std::size_t foreign_lines() const { return foreign_lines_; }
    void reset_foreign_lines() { foreign_lines_ = 0; }

private:
    static constexpr std::string_view foreign_line = "host function returned a function of another interpreter";
    std::optional<std::size_t> throw_after_;
    std::size_t bytes_ = 0;
    std::size_t writes_ = 0;
    std::size_t thrown_ = 0;
    std::size_t foreign_lines_ = 0;
};

// A value the harness holds, with the interpreter it came from (the
// harness's own numbering: 0 for none, a new number for every interpreter
// made, never reused).
struct held {
    velk::value item;
    std::uint64_t origin = 0;
};

// Whether the value means something only in its own interpreter: a function
// value or a host function.
bool belongs_to_its_interpreter(const velk::value& item) {
    const velk::borrowed_value core(item);
    return velk::value_access::belongs_to_its_interpreter(*core);
}

// Whether interpreter::call takes the value as what it calls: a function
// value, or a built-in (a host function's included) other than "if".
bool callable(const velk::value& item) {
    const velk::borrowed_value core(item);
    return core->is_function() || (core->is_builtin() && core->builtin_id() != velk::core::BUILTIN_IF);
}

// One of the two interpreters, its sinks (declared first: they outlive it)
// and what the harness keeps count of.
struct machine {
    fuzz_sink output;
    fuzz_sink diagnostics;
    std::unique_ptr<velk::interpreter> vm;
    std::uint64_t origin = 0;
    // Runs and checks of it in progress (one at most; a second is refused).
    int running = 0;
    // Host functions of it that returned another interpreter's function,
    // and whether the lines reporting them can all be counted (no run was
    // stopped, no sink threw, the diagnostics sink is not armed).
    std::size_t foreign_returns = 0;
    bool exact = true;
    // Whether a host function took an exception one of its sinks threw
    // during a call (the run it is in goes on, and cannot tell): the counts
    // of that run are not checked.
    bool sink_failure_taken = false;
    std::size_t thrown() const { return output.thrown() + diagnostics.thrown(); }

    void reset_counts() {
        foreign_returns = 0;
        diagnostics.reset_foreign_lines();
        exact = !diagnostics.armed();
    }
};

// The limits every interpreter of the harness starts with: runaways end fast.
void apply_small_limits(velk::interpreter& vm) {
    vm.set_stack_reserve(velk::interpreter::minimum_stack_reserve);
    vm.set_memory_limit(std::size_t{16} << 20);
    vm.set_time_limit(0.2);
}

class null_sink final : public velk::text_sink {
public:
    void write(std::string_view) override {}
};

// Marks a machine as running for the lifetime of the object.
class running_scope {
public:
    explicit running_scope(machine& target) : target_(target) { ++target_.running; }
    ~running_scope() { --target_.running; }
    running_scope(const running_scope&) = delete;
    running_scope& operator=(const running_scope&) = delete;

private:
    machine& target_;
};

// A call of a host function in progress: its arguments, the interpreter
// whose run called it, and what it is to return.
struct host_call {
    std::span<const velk::value> arguments;
    std::uint64_t owner = 0;
    std::optional<held> result;
};

// One operation of the input: its code, the character after it (which picks
// an interpreter, a pool entry or a variant: its value less '0') and the
// rest, after one optional space.
struct operation {
    char code = 0;
    std::string_view after_code;
    unsigned pick = 0;
    std::string_view rest;
};

unsigned digit_value(char c) { return static_cast<unsigned char>(c) - static_cast<unsigned>('0'); }

operation parse_operation(std::string_view text) {
    operation op;
    if (text.empty()) return op;
    op.code = text[0];
    op.after_code = text.substr(1);
    if (text.size() > 1) op.pick = digit_value(text[1]);
    op.rest = text.size() > 2 ? text.substr(2) : std::string_view();
    if (op.rest.starts_with(' ')) op.rest.remove_prefix(1);
    return op;
}

// A script of the input: "\n" (a backslash and n) stands for a line feed.
std::string script_text(std::string_view text) {
    std::string script;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            script += '\n';
            ++i;
        } else {
            script += text[i];
        }
    }
    return script;
}

// A 32-bit integer from its digits, wrapping around.
std::int32_t parse_integer(std::string_view text) {
    const bool negative = text.starts_with('-');
    if (negative) text.remove_prefix(1);
    std::uint32_t number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') break;
        number = number * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (negative) number = 0 - number;
    return static_cast<std::int32_t>(number);
}

constexpr std::uint32_t first_lines[] = {1, 0, 77, std::numeric_limits<std::uint32_t>::max() - 3};

// Whether run() or check() must refuse `script` from `first_line`: a line
// after the first would be numbered past UINT32_MAX (the text ends at its
// first zero byte).
bool first_line_too_large(std::string_view script, std::uint32_t first_line) {
    const std::uint32_t room = std::numeric_limits<std::uint32_t>::max() - std::max<std::uint32_t>(first_line, 1);
    const std::string_view text = script.substr(0, script.find('\0'));
    std::size_t feeds = 0;
    for (const char c : text) feeds += c == '\n';
    return feeds > room;
}

class harness {
public:
    static constexpr int deepest_host_call = 4;
    static constexpr std::size_t pool_size = 16;

    harness() {
        for (machine& each : machines_) create(each);
    }
    // The interpreters go first, the values after: values may outlive their
    // interpreter.
    ~harness() {
        for (machine& each : machines_) each.vm.reset();
    }
    harness(const harness&) = delete;
    harness& operator=(const harness&) = delete;

    // Runs the operations of `text`, one a line (or, in a host function's
    // list, separated by '|'); a define takes the rest of its line. At the
    // top (no call), checks the counts after each.
    void run_operations(std::string_view text, host_call* call) {
        const char separator = call ? '|' : '\n';
        while (!text.empty() && operations_left_ > 0 && std::chrono::steady_clock::now() < give_up_at_) {
            --operations_left_;
            std::size_t end = text[0] == 'f' ? text.find('\n') : text.find(separator);
            if (end == std::string_view::npos) end = text.size();
            const operation op = parse_operation(text.substr(0, end));
            text.remove_prefix(std::min(end + 1, text.size()));
            if (!call) {
                // Anything escaping is a finding (the caller reports it).
                (void)perform(op, call);
                check_counts();
                continue;
            }
            // In a host function: what it throws on purpose (!) goes to the
            // interpreter, and so does running out of memory, which stops
            // the run; anything else escaping a call is a finding, which
            // the interpreter would otherwise report as the function's
            // failure.
            if (op.code == '!') {
                if (!perform(op, call)) return;
                continue;
            }
            try {
                if (!perform(op, call)) return;
            } catch (const std::bad_alloc&) {
                throw;
            } catch (const std::exception& error) {
                finding(std::string("an exception escaped a call in a host function: ") + error.what());
            } catch (...) {
                finding("an exception of no standard type escaped a call in a host function");
            }
        }
    }

private:
    // After each operation at the top: every host function that returned a
    // function of another interpreter made its error line, when all can be
    // counted.
    void check_counts() {
        for (machine& each : machines_) {
            if (!each.vm || !each.exact) continue;
            if (each.diagnostics.foreign_lines() != each.foreign_returns)
                finding("a host function returned another interpreter's function without its error line");
        }
    }

    machine& target(unsigned pick) { return machines_[pick & 1]; }

    void create(machine& slot) {
        slot.vm.reset();
        slot.vm = std::make_unique<velk::interpreter>();
        slot.vm->set_output(slot.output);
        slot.vm->set_diagnostics(slot.diagnostics);
        apply_small_limits(*slot.vm);
        slot.origin = ++last_origin_;
        slot.reset_counts();
    }

    machine* machine_of(std::uint64_t origin) {
        for (machine& each : machines_)
            if (each.vm && each.origin == origin) return &each;
        return nullptr;
    }

    void keep(held value) {
        if (pool_.size() < pool_size)
            pool_.push_back(std::move(value));
        else
            pool_[kept_++ % pool_size] = std::move(value);
    }

    const held* pool_entry(unsigned pick) const {
        if (pool_.empty()) return nullptr;
        return &pool_[pick % pool_.size()];
    }

    // A value the text names: pN (a held value), aN (an argument of the host
    // function's call), iNUMBER, sTEXT, eMESSAGE (an error), gN NAME (what
    // interpreter N binds to NAME), n or anything else (nothing).
    held source_value(std::string_view text, const host_call* call) {
        if (text.empty()) return {};
        const unsigned pick = text.size() > 1 ? digit_value(text[1]) : 0;
        const std::string_view rest = text.substr(1);
        switch (text[0]) {
        case 'p':
            if (const held* entry = pool_entry(pick)) return *entry;
            return {};
        case 'a':
            if (call && !call->arguments.empty()) return {call->arguments[pick % call->arguments.size()], call->owner};
            return {};
        case 'i': return {velk::value(parse_integer(rest)), 0};
        case 's': return {velk::value(rest), 0};
        case 'e': return {velk::value::error(rest), 0};
        case 'g': {
            machine& from = target(pick);
            if (!from.vm) return {};
            std::string_view name = text.substr(std::min<std::size_t>(2, text.size()));
            if (name.starts_with(' ')) name.remove_prefix(1);
            std::optional<velk::value> got = get(from, name);
            if (!got) return {};
            return {std::move(*got), from.origin};
        }
        default: return {};
        }
    }

    std::optional<velk::value> get(machine& from, std::string_view name) {
        try {
            return from.vm->get(name);
        } catch (const std::logic_error&) {
            finding(used_elsewhere_refusal("get"));
        }
    }

    void set(machine& into, std::string_view name, const held& bound) {
        const bool refused = (belongs_to_its_interpreter(bound.item) && bound.origin != into.origin) ||
                             !velk::core::is_script_name(name);
        try {
            into.vm->set(name, bound.item);
        } catch (const std::invalid_argument&) {
            if (!refused) finding("set refused a value or a name it should take");
            return;
        } catch (const std::logic_error&) {
            finding(used_elsewhere_refusal("set"));
        }
        if (refused) finding("set took a function of another interpreter");
    }

    // A run or a check of `source` in `into`.
    void run(machine& into, std::string_view source, unsigned variant, bool check_only) {
        const std::string script = script_text(source);
        const std::uint32_t first_line = first_lines[variant % std::size(first_lines)];
        const bool refused_line = first_line_too_large(script, first_line);
        if (into.running > 0) {
            // A run of the same interpreter is in progress: refused.
            try {
                if (check_only)
                    (void)into.vm->check(script, "fuzz.vlk", first_line);
                else
                    (void)into.vm->run(script, "fuzz.vlk", first_line);
            } catch (const std::logic_error&) {
                return;
            }
            finding("a run started while another of the same interpreter was in progress");
        }
        const std::size_t thrown_before = into.thrown();
        const std::size_t writes_before = into.diagnostics.writes();
        velk::run_result result;
        into.sink_failure_taken = false;
        try {
            const running_scope running(into);
            if (check_only)
                result.diagnostics = into.vm->check(script, "fuzz.vlk", first_line);
            else
                result = into.vm->run(script, "fuzz.vlk", first_line);
        } catch (const sink_failure&) {
            into.exact = false;
            if (into.thrown() == thrown_before) finding("a run threw a sink's exception no sink threw");
            return;
        } catch (const std::invalid_argument&) {
            if (!refused_line) finding("a run refused a first line that fits");
            return;
        }
        if (refused_line) finding("a run took a first line too large");
        if (into.sink_failure_taken) {
            into.exact = false;
            return;
        }
        if (into.thrown() != thrown_before) finding("a sink threw and the run did not pass the exception on");
        if (into.diagnostics.writes() - writes_before != result.diagnostics)
            finding("a run's diagnostics count is not the lines its sink received");
        if (result.stopped != velk::stop_reason::none) into.exact = false;
    }

    // A call in `into` of the first of the values `text` lists (separated
    // by ','), with the others as its arguments.
    void call_function(machine& into, std::string_view text, const host_call* call) {
        std::vector<held> listed;
        for (;;) {
            const std::size_t comma = text.find(',');
            listed.push_back(source_value(text.substr(0, comma), call));
            if (comma == std::string_view::npos) break;
            text.remove_prefix(comma + 1);
        }
        const auto foreign = [&into](const held& each) {
            return belongs_to_its_interpreter(each.item) && each.origin != into.origin;
        };
        const bool refused = !callable(listed[0].item) || std::any_of(listed.begin(), listed.end(), foreign);
        std::vector<velk::value> arguments;
        for (std::size_t i = 1; i < listed.size(); ++i) arguments.push_back(listed[i].item);
        const std::size_t thrown_before = into.thrown();
        const std::size_t writes_before = into.diagnostics.writes();
        velk::run_result result;
        // Inside a run of `into` (from a host function) the call runs in
        // that run; else it is a run of its own.
        const bool inside_run = into.running > 0;
        try {
            const running_scope running(into);
            result = into.vm->call(listed[0].item, arguments);
        } catch (const sink_failure&) {
            into.exact = false;
            if (into.thrown() == thrown_before) finding("a call threw a sink's exception no sink threw");
            // Taken here, in the host function, as it may: the run goes on.
            if (inside_run) into.sink_failure_taken = true;
            return;
        } catch (const std::invalid_argument&) {
            if (!refused) finding("call refused a function it should take");
            return;
        }
        if (refused) finding("call took what it should refuse");
        if (into.sink_failure_taken) return;
        if (into.thrown() != thrown_before) finding("a sink threw and the call did not pass the exception on");
        if (into.diagnostics.writes() - writes_before != result.diagnostics)
            finding("a call's diagnostics count is not the lines its sink received");
        if (result.stopped != velk::stop_reason::none) into.exact = false;
        if (result.value_text != (result.stopped == velk::stop_reason::none ? result.value.text() : ""))
            finding("a call's value and its text disagree");
        keep({std::move(result.value), into.origin});
    }

    void define(machine& into, std::string_view text) {
        const std::size_t equals = text.find('=');
        const std::string_view name = text.substr(0, equals);
        std::string body(equals == std::string_view::npos ? std::string_view() : text.substr(equals + 1));
        const std::uint64_t owner = into.origin;
        try {
            into.vm->define(name, [this, body = std::move(body), owner](std::span<const velk::value> arguments) {
                return call_host(body, owner, arguments);
            });
        } catch (const std::invalid_argument&) {
            if (velk::core::is_script_name(name)) finding("define refused a name a script can write");
            return;
        } catch (const std::logic_error&) {
            finding(used_elsewhere_refusal("define"));
        }
        if (!velk::core::is_script_name(name)) finding("define took a name no script can write");
    }

    velk::value call_host(std::string_view body, std::uint64_t owner, std::span<const velk::value> arguments) {
        if (depth_ >= deepest_host_call || operations_left_ <= 0) return {};
        ++depth_;
        struct leave {
            int& depth;
            ~leave() { --depth; }
        } const on_return{depth_};
        host_call call{arguments, owner, std::nullopt};
        run_operations(body, &call);
        if (!call.result) return {};
        if (belongs_to_its_interpreter(call.result->item) && call.result->origin != owner)
            if (machine* home = machine_of(owner)) ++home->foreign_returns;
        return call.result->item;
    }

    // A host function's way out: return a value, return an error, or throw.
    [[noreturn]] static void fail(char how, std::string_view message) {
        switch (how) {
        case 't': throw std::runtime_error(std::string(message));
        case 'l': throw std::logic_error(std::string(message));
        case 'i': throw std::invalid_argument(std::string(message));
        case 'm': throw std::bad_alloc();
        default: throw 42;  // an exception of no standard type
        }
    }

    // The third interpreter: made, given a host function and a string, run
    // on `source`, and destroyed; the values of some names are kept.
    void destroyed_interpreter_values(std::string_view source) {
        null_sink quiet;
        const std::uint64_t origin = ++last_origin_;
        {
            velk::interpreter third;
            third.set_output(quiet);
            third.set_diagnostics(quiet);
            apply_small_limits(third);
            third.define("h", [](std::span<const velk::value> arguments) {
                return arguments.empty() ? velk::value() : arguments[0];
            });
            third.set("s", velk::value("text"));
            (void)third.run(script_text(source), "third.vlk");
            for (const std::string_view name : {"f", "g", "h", "s", "x", "puts"}) {
                if (std::optional<velk::value> got = third.get(name)) keep({std::move(*got), origin});
            }
        }
    }

    // Whether `read` gives something for `item` rather than refusing it.
    template <class Read>
    static bool reads(Read read, const velk::value& item) {
        try {
            (void)(item.*read)();
            return true;
        } catch (const std::invalid_argument&) {
            return false;
        }
    }

    // Inspects a held value: its kind, integer, string and text agree.
    static void inspect(const velk::value& item) {
        const velk::value::kind kind = item.what();
        if (item.is_integer() != (kind == velk::value::kind::integer) ||
            item.is_string() != (kind == velk::value::kind::string) ||
            item.is_error() != (kind == velk::value::kind::error))
            finding("a value's kind and its tests disagree");
        if (kind != velk::value::kind::integer && reads(&velk::value::as_integer, item))
            finding("a non-integer has an integer");
        if (kind != velk::value::kind::string && reads(&velk::value::as_string, item))
            finding("a non-string has a string");
        const std::string text = item.text();
        switch (kind) {
        case velk::value::kind::nothing:
            if (!text.empty()) finding("nothing has a text");
            break;
        case velk::value::kind::integer:
            if (text != std::to_string(item.as_integer())) finding("an integer's text is not its digits");
            break;
        case velk::value::kind::string:
            if (text != "\"" + std::string(item.as_string()) + "\"") finding("a string's text is not it in quotes");
            break;
        case velk::value::kind::error:
            if (text != "##INTERNAL") finding("the error value's text is not ##INTERNAL");
            break;
        case velk::value::kind::other: break;
        }
    }

    void set_limit(machine& into, std::string_view text) {
        if (text.empty()) return;
        const std::size_t choice = text.size() > 1 ? digit_value(text[1]) : 0;
        switch (text[0]) {
        case 'm': {
            constexpr std::size_t limits[] = {std::size_t{16} << 20, std::size_t{1} << 20, std::size_t{64} << 10,
                                              std::size_t{4} << 10, 1};
            into.vm->set_memory_limit(limits[choice % std::size(limits)]);
            return;
        }
        case 't': {
            constexpr double infinity = std::numeric_limits<double>::infinity();
            constexpr double limits[] = {0.2,   0.02, 0.001, 0,         infinity,
                                         1e300, -0.0, -1,    -infinity, std::numeric_limits<double>::quiet_NaN()};
            const double seconds = limits[choice % std::size(limits)];
            try {
                into.vm->set_time_limit(seconds);
            } catch (const std::invalid_argument&) {
                if (seconds >= 0) finding("set_time_limit refused a limit");
                return;
            }
            if (!(seconds >= 0)) finding("set_time_limit took a negative or NaN limit");
            return;
        }
        default: break;
        }
        // The rest is for an interpreter not running.
        if (into.running > 0) return;
        switch (text[0]) {
        case 's': {
            constexpr std::size_t reserves[] = {velk::interpreter::minimum_stack_reserve, 0, std::size_t{8} << 20};
            into.vm->set_stack_reserve(reserves[choice % std::size(reserves)]);
            return;
        }
        case 'p': into.vm->set_locations(choice & 1); return;
        default: return;
        }
    }

    // Arms or disarms a sink of an interpreter not running: TEXT is o or d
    // (output or diagnostics) and a digit, 0 for counting only, N for
    // throwing past (N - 1) * 40 bytes.
    static void set_sink(machine& into, std::string_view text) {
        if (text.empty() || into.running > 0) return;
        fuzz_sink& sink = text[0] == 'd' ? into.diagnostics : into.output;
        const std::size_t choice = text.size() > 1 ? digit_value(text[1]) : 0;
        sink.arm(choice % 10 == 0 ? std::nullopt : std::optional<std::size_t>((choice % 10 - 1) * 40));
        into.reset_counts();
    }

    // Performs one operation; false once a host function's list is over.
    bool perform(const operation& op, host_call* call) {
        machine& into = target(op.pick);
        switch (op.code) {
        case 'n':  // a new interpreter, in place of the one there
            if (into.running == 0) create(into);
            return true;
        case 'x':  // destroys it
            if (into.running == 0) {
                into.vm.reset();
                into.origin = 0;
            }
            return true;
        case 'z': destroyed_interpreter_values(op.rest); return true;
        case 'v':
            if (const held* entry = pool_entry(op.pick)) inspect(entry->item);
            return true;
        case 'd':
            if (!pool_.empty()) pool_.erase(pool_.begin() + static_cast<std::ptrdiff_t>(op.pick % pool_.size()));
            return true;
        case 'k':
            if (const held* entry = pool_entry(op.pick)) keep(*entry);
            return true;
        case 'a':  // keeps an argument
            if (call) keep(source_value(std::string("a") += op.after_code.substr(0, 1), call));
            return true;
        case '=':  // returns a value
            if (call) call->result = source_value(op.after_code, call);
            return false;
        case '!':  // returns an error, or throws
            if (!call) return true;
            if (op.after_code.starts_with('e')) {
                call->result = held{velk::value::error(op.rest), 0};
                return false;
            }
            fail(op.after_code.empty() ? 'o' : op.after_code[0], op.rest);
        default: break;
        }
        if (!into.vm) return true;
        switch (op.code) {
        case 'r': run(into, op.rest, op.pick >> 1, false); return true;
        case 'c': run(into, op.rest, op.pick >> 1, true); return true;
        case 's': {
            const std::size_t equals = op.rest.find('=');
            if (equals == std::string_view::npos) return true;
            set(into, op.rest.substr(0, equals), source_value(op.rest.substr(equals + 1), call));
            return true;
        }
        case 'g':
            if (std::optional<velk::value> got = get(into, op.rest)) keep({std::move(*got), into.origin});
            return true;
        case 'f': define(into, op.rest); return true;
        case 'C': call_function(into, op.rest, call); return true;
        case 'F':  // an empty function is refused
            try {
                into.vm->define(op.rest, velk::host_function());
            } catch (const std::invalid_argument&) {
                return true;
            }
            finding("define took an empty function");
        case 'i': into.vm->interrupt(); return true;
        case 'l': set_limit(into, op.rest); return true;
        case 'o': set_sink(into, op.rest); return true;
        default: return true;
        }
    }

    machine machines_[2];
    std::vector<held> pool_;
    std::size_t kept_ = 0;
    std::uint64_t last_origin_ = 0;
    int depth_ = 0;
    // Bounds on the work of one input: operations, and time (each run has
    // its own time limit, but many runs add up).
    long operations_left_ = 2000;
    std::chrono::steady_clock::time_point give_up_at_ = std::chrono::steady_clock::now() + std::chrono::seconds(3);
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        harness fuzz;
        fuzz.run_operations(std::string_view(reinterpret_cast<const char*>(data), size), nullptr);
    } catch (const std::exception& error) {
        finding(std::string("an exception escaped a call: ") + error.what());
    } catch (...) {
        finding("an exception of no standard type escaped a call");
    }
    return 0;
}
