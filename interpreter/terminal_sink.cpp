// velk command line: unbuffered writes to a terminal.
#include "interpreter/terminal_sink.h"

#include <unistd.h>

#include <cerrno>

namespace velk {

void terminal_sink::write(std::string_view text) {
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t written = ::write(descriptor_, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            return;  // a closed terminal: the text is dropped
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
}

}  // namespace velk
