// velk command line: gathering lines into inputs and running them.
#include "cli/input_session.h"

#include <new>
#include <utility>

namespace velk {

bool is_blank_line(std::string_view line) { return line.find_first_not_of(" \t\r\n") == std::string_view::npos; }

input_session::input_session(runner run, text_sink& values, std::string name, std::size_t input_limit)
    : run_(std::move(run)), values_(values), name_(std::move(name)), input_limit_(input_limit) {}

void input_session::run_script(std::string_view source, std::string_view name) { show_value(run_(source, name, 1)); }

void input_session::take_line(std::string_view line) {
    // Only between inputs: inside an open one a blank line is kept, as it may belong to a string.
    if (pending_.empty() && is_blank_line(line)) {
        ++next_line_;
        return;
    }
    // pending_ never exceeds the limit, so the subtraction can't wrap. `>=` leaves room for the
    // line feed: with limit 10 and 4 bytes held, 5 more fit and 6 throw, before anything changes.
    if (line.size() >= input_limit_ - pending_.size()) throw std::bad_alloc();
    const std::uint32_t number = next_line_++;
    if (pending_.empty()) first_line_ = number;
    pending_ += line;
    pending_ += '\n';
    scanner_.scan(line);
    scanner_.scan("\n");
    if (scanner_.is_complete()) run_pending();
}

void input_session::abandon_input() {
    pending_.clear();
    scanner_.reset();
}

void input_session::finish() {
    if (!pending_.empty()) run_pending();
    values_.flush();
}

void input_session::run_pending() {
    // The input is moved out and the state reset before the run, so an exception from run_ leaves
    // no old lines behind. first_line_ survives the reset.
    const std::string source = std::move(pending_);
    abandon_input();
    show_value(run_(source, name_, first_line_));
}

void input_session::show_value(const run_result& result) {
    // A stopped run has written its fatal line instead.
    if (result.stopped == stop_reason::none) {
        values_.write(result.value_text);
        values_.write("\n");
    }
    // Flushed after a stopped run too.
    values_.flush();
}

}  // namespace velk
