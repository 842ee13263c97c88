// velk command line: the plain line reader.
#include "cli/plain_line_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <new>

#include "cli/key_sequences.h"
#include "cli/signals.h"

namespace velk {

read_outcome plain_line_reader::read_line(std::string_view prompt, std::string& line) {
    if (!prompt.empty()) {
        std::fwrite(prompt.data(), 1, prompt.size(), stdout);
        std::fflush(stdout);
    }
    for (;;) {
        const std::size_t feed = buffered_.find('\n', std::max(start_, searched_));
        if (feed != std::string::npos) {
            line.assign(buffered_, start_, feed - start_);
            start_ = feed + 1;
            if (from_terminal_) drop_key_sequences(line);
            return read_outcome::line;
        }
        searched_ = buffered_.size();
        if (at_end_) {
            if (start_ == buffered_.size()) return read_outcome::end;
            line.assign(buffered_, start_);
            start_ = buffered_.size();
            if (from_terminal_) drop_key_sequences(line);
            return read_outcome::line;
        }
        switch (read_more()) {
        case fill_outcome::more: break;
        case fill_outcome::end: at_end_ = true; break;
        case fill_outcome::interrupted:
            // A terminal has echoed "^C" and dropped what was typed.
            buffered_.clear();
            start_ = searched_ = 0;
            if (!prompt.empty()) {
                std::fputs("\n", stdout);
                std::fflush(stdout);
            }
            return read_outcome::interrupted;
        }
    }
}

plain_line_reader::fill_outcome plain_line_reader::read_more() {
    buffered_.erase(0, start_);
    searched_ -= start_;
    start_ = 0;
    for (;;) {
        switch (signals_.wait_for_input(descriptor_)) {
        case interrupt_signal::wait_outcome::interrupted: return fill_outcome::interrupted;
        case interrupt_signal::wait_outcome::timed_out:  // no deadline is given
        case interrupt_signal::wait_outcome::failed: return fill_outcome::end;
        case interrupt_signal::wait_outcome::readable: break;
        }
        char chunk[1 << 16];
        const ssize_t count = ::read(descriptor_, chunk, sizeof chunk);
        if (count > 0) {
            // The buffer holds the start of a line, and no line feed: the
            // line is refused before it outgrows its bound.
            const std::string_view got(chunk, static_cast<std::size_t>(count));
            const std::size_t line_end = std::min(got.find('\n'), got.size());
            if (buffered_.size() + line_end > line_limit_) throw std::bad_alloc();
            buffered_.append(got);
            return fill_outcome::more;
        }
        if (count == 0 || (errno != EINTR && errno != EAGAIN)) return fill_outcome::end;
        // EINTR: the next wait tells whether it was Ctrl-C.
    }
}

}  // namespace velk
