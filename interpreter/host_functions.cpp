// velk interpreter: calling the host's functions. Arguments and results
// cross between core values and velk::value; every failure, returned or
// thrown, ends as one run-time error line, since an exception leaving the
// run's thread would end the program.
#include "interpreter/host_functions.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "interpreter/value_access.h"
#include "runtime/messages.h"
#include "runtime/stack_guard.h"

namespace velk::core {
namespace {

// Calls of up to this many arguments pass them without a heap allocation.
constexpr std::size_t inline_arguments = 4;

// Runs `function` on `arguments`. Returns true with its result, or false
// with the message of its error (empty when it gave none). Running out of
// memory is no error of the function: it stops the run, as it would
// anywhere else.
bool invoke(const velk::host_function& function, std::span<const value> arguments, std::uint64_t interpreter,
            velk::value& result, std::string& error_text) {
    try {
        const std::size_t count = arguments.size();
        velk::value inline_given[inline_arguments];
        std::vector<velk::value> many_given;
        velk::value* given = inline_given;
        if (count > inline_arguments) given = (many_given = std::vector<velk::value>(count)).data();
        for (std::size_t i = 0; i < count; ++i) given[i] = value_access::from_core(arguments[i], interpreter);
        result = function(std::span<const velk::value>(given, count));
        if (const std::string* message = value_access::error_message(result)) {
            error_text = *message;
            return false;
        }
        if (!value_access::may_enter(result, interpreter)) {
            error_text = messages::foreign_function_returned;
            return false;
        }
        return true;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& error) {
        try {
            error_text = error.what();
        } catch (...) {
            error_text.clear();
        }
    } catch (...) {
        error_text.clear();
    }
    return false;
}

// The diagnostic line for a host function's error, whatever the message holds.
std::string error_line(std::string_view message) {
    if (message.empty()) message = messages::host_function_failed;
    std::string line(messages::host_error_prefix);
    const std::size_t start = line.size();
    line += message;
    std::replace_if(
        line.begin() + static_cast<std::ptrdiff_t>(start), line.end(), [](char c) { return c == '\n' || c == '\r'; },
        ' ');
    line += '\n';
    return line;
}

// The id of the next interpreter: 0 stands for none.
std::atomic<std::uint64_t> next_interpreter_id{1};

}  // namespace

host_function_registry::host_function_registry() : interpreter_id_(next_interpreter_id.fetch_add(1)) {}

std::uint32_t host_function_registry::add(velk::host_function function) {
    const auto id = static_cast<std::uint32_t>(builtin_table().size() + functions_.size());
    functions_.push_back(std::move(function));
    return id;
}

value host_function_registry::call(std::uint32_t id, std::span<const value> arguments, builtin_host& host,
                                   scope_link& scope, source_position where) const {
    const std::size_t index = id - builtin_table().size();
    // A guard: a host function of another interpreter is kept out
    // (value_access::may_enter), and its id would mean nothing here.
    if (index >= functions_.size()) return host.report_error(messages::not_a_function, where);
    velk::value result;
    std::string error_text;
    const bool done = invoke(functions_[index], arguments, interpreter_id_, result, error_text);
    // The function ran the stack out (copying or printing a deep value):
    // the run is stopping, and reports nothing more.
    if (stack_guard::tripped()) return value();
    if (done) return value_access::to_core(result, scope);
    return host.report_error(error_line(error_text), where);
}

}  // namespace velk::core
