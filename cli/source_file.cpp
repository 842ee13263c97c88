// velk command line: reading a script whole, within its bounds.
#include "cli/source_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/bounded_text.h"

namespace velk {
namespace {

// Closes the descriptor it holds.
class open_file {
public:
    explicit open_file(int descriptor) : descriptor_(descriptor) {}
    ~open_file() {
        if (descriptor_ >= 0) ::close(descriptor_);
    }
    open_file(const open_file&) = delete;
    open_file& operator=(const open_file&) = delete;
    int get() const { return descriptor_; }

private:
    int descriptor_;
};

// Reads `descriptor` to its end, appending to the text `grown` grows, which
// may already hold a reservation. With `signals`, each read waits first, so that a descriptor
// left blocking (standard input) never blocks outside the wait, and one
// opened without blocking (EAGAIN) waits there too; without, the descriptor
// is a regular file's.
source_read read_to_end(int descriptor, interrupt_signal* signals, const source_bounds& bounds, bounded_text& grown,
                        int* reason) {
    char chunk[1 << 16];
    for (;;) {
        if (signals) {
            switch (signals->wait_for_input(descriptor, bounds.until)) {
            case interrupt_signal::wait_outcome::readable: break;
            case interrupt_signal::wait_outcome::interrupted: return source_read::interrupted;
            case interrupt_signal::wait_outcome::timed_out: return source_read::out_of_time;
            case interrupt_signal::wait_outcome::failed:
                if (reason) *reason = EIO;
                return source_read::unreadable;
            }
        }
        const ssize_t count = ::read(descriptor, chunk, sizeof chunk);
        if (count == 0) return source_read::done;
        if (count < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            if (reason) *reason = errno;
            return source_read::unreadable;
        }
        if (!grown.append(chunk, static_cast<std::size_t>(count))) return source_read::out_of_memory;
    }
}

// The file open at `descriptor` (its status in `status`) read whole: a
// regular file's size is known, and one past the bound is refused unread.
source_read read_open_file(int descriptor, const struct stat& status, interrupt_signal* signals,
                           const source_bounds& bounds, std::string& text, int* reason) {
    bounded_text grown(text, bounds.most_bytes);
    if (S_ISREG(status.st_mode) && status.st_size > 0 && !grown.expect(static_cast<std::uintmax_t>(status.st_size)))
        return source_read::out_of_memory;
    return read_to_end(descriptor, signals, bounds, grown, reason);
}

}  // namespace

source_read read_source_file(const char* path, interrupt_signal& signals, const source_bounds& bounds,
                             std::string& text, int* reason) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer, beyond the
    // reach of Ctrl-C and the deadline; the wait before each read does it
    // instead. The descriptor is velk's own: the flag changes no one else's.
    const open_file file(::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    if (file.get() < 0 || fstat(file.get(), &status) != 0 || S_ISDIR(status.st_mode)) {
        if (reason) *reason = file.get() >= 0 && S_ISDIR(status.st_mode) ? EISDIR : errno;
        return source_read::unreadable;
    }
    return read_open_file(file.get(), status, &signals, bounds, text, reason);
}

source_read read_standard_input(interrupt_signal& signals, const source_bounds& bounds, std::string& text,
                                int* reason) {
    // Read as a stream, whatever it is: a regular file given as standard
    // input may be read from its middle.
    const struct stat stream {};
    return read_open_file(STDIN_FILENO, stream, &signals, bounds, text, reason);
}

source_read read_regular_file(int descriptor, std::size_t most_bytes, std::string& text) {
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) return source_read::unreadable;
    if (::lseek(descriptor, 0, SEEK_SET) != 0) return source_read::unreadable;
    return read_open_file(descriptor, status, nullptr, source_bounds{most_bytes, {}}, text, nullptr);
}

}  // namespace velk
