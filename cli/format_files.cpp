// velk command line: velk --format. A file is read whole; a rewrite goes to a
// new file beside it, with the old file's mode, renamed over it once
// complete, so a reader of the file sees the old text or the new, never a
// part. A script with syntax errors is never written.
#include "cli/format_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "format/formatter.h"
#include "runtime/messages.h"

namespace velk::cli {
namespace {

// The whole of `descriptor`, or the errno that stopped the read.
int read_all(int descriptor, std::string& text) {
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
        if (got == 0) return 0;
        if (got < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

int read_path(const std::string& path, std::string& text) {
    if (path == "-") return read_all(STDIN_FILENO, text);
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return errno;
    struct stat status {};
    int error = ::fstat(descriptor, &status) != 0 ? errno : S_ISDIR(status.st_mode) ? EISDIR : 0;
    if (error == 0) error = read_all(descriptor, text);
    ::close(descriptor);
    return error;
}

// Replaces the file at `path` (a symbolic link's target) by `text`; 0 or
// the errno of the failure, which leaves the file as it was.
int rewrite(const std::string& path, const std::string& text) {
    char resolved[PATH_MAX];
    if (!::realpath(path.c_str(), resolved)) return errno;
    struct stat status {};
    if (::stat(resolved, &status) != 0) return errno;
    std::string temporary = std::string(resolved) + ".velk-format-XXXXXX";
    const int descriptor = ::mkstemp(temporary.data());
    if (descriptor < 0) return errno;
    int error = write_all(descriptor, text);
    if (error == 0 && ::fchmod(descriptor, status.st_mode & 07777) != 0) error = errno;
    if (error == 0 && ::fsync(descriptor) != 0) error = errno;
    if (::close(descriptor) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(temporary.c_str(), resolved) != 0) error = errno;
    if (error != 0) ::unlink(temporary.c_str());
    return error;
}

}  // namespace

int format_files(const options& given, console& streams) {
    int status = 0;
    for (const std::string& path : given.format_paths) {
        const std::string name = path == "-" ? "<stdin>" : path;
        std::string text;
        if (const int error = read_path(path, text); error != 0) {
            streams.diagnostics().write(messages::cannot_read_for_format(name, std::strerror(error)));
            status = 1;
            continue;
        }
        const format::format_result result = format::format_script(text, name);
        if (!result.formatted) {
            streams.diagnostics().write(result.diagnostic_text);
            status = 1;
            continue;
        }
        switch (given.formatting) {
        case format_output::print: streams.output().write(result.text); break;
        case format_output::list:
            if (result.text != text) {
                streams.output().write(name + "\n");
                status = 1;
            }
            break;
        case format_output::rewrite:
            if (result.text == text) break;
            if (const int error = rewrite(path, result.text); error != 0) {
                streams.diagnostics().write(messages::cannot_rewrite_for_format(name, std::strerror(error)));
                status = 1;
            }
            break;
        }
    }
    return status;
}

}  // namespace velk::cli
