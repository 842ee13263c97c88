// velk interpreter: the buffered standard streams.
#include "interpreter/console.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace velk {
namespace {
constexpr std::size_t buffer_limit = 1 << 16;
}  // namespace

console_sink::~console_sink() { flush(); }

void console_sink::write(std::string_view text) {
    if (error_) return;
    if (partner_ && !partner_->pending_.empty()) partner_->flush();
    pending_ += text;
    if (pending_.size() >= buffer_limit) flush();
}

int write_all(int descriptor, std::string_view text) {
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t written = ::write(descriptor, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                // A stream left non-blocking by another program: wait until it takes more.
                pollfd ready{descriptor, POLLOUT, 0};
                if (::poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
            }
            return errno;  // a closed or full stream
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return 0;
}

void console_sink::flush() {
    if (pending_.empty()) return;
    // What stdio holds for the same stream goes first.
    std::fflush(descriptor_ == 1 ? stdout : stderr);
    if (const int error = write_all(descriptor_, pending_)) error_ = error;  // this text and all after it are dropped
    pending_.clear();
}

console::console() : output_(1), diagnostics_(2) {
    output_.partner_ = &diagnostics_;
    diagnostics_.partner_ = &output_;
}

}  // namespace velk
