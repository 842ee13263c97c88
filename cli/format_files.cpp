// velk command line: velk --format. A file is read whole by the reader of a
// run's scripts (cli/source_file.h), bounded by the default memory limit,
// its wait ended by Ctrl-C; a rewrite goes to a new file beside
// it, with the old file's mode, renamed over it once complete, so a reader
// of the file sees the old text or the new, never a part. A script with
// syntax errors is never written.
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

#include "cli/run_modes.h"
#include "cli/script_loader.h"
#include "cli/signals.h"
#include "cli/source_file.h"
#include "format/formatter.h"
#include "runtime/messages.h"
#include "velk/velk.h"

namespace velk::cli {
namespace {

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
    // Nothing runs; the interpreter is there for Ctrl-C's handler.
    interpreter vm;
    // --format takes no limits: a script is bounded by the default memory
    // limit, as format_script's work is, and its wait by Ctrl-C alone.
    const source_bounds bounds{source_limit(given), deadline{}};
    int status = 0;
    for (const std::string& path : given.format_paths) {
        const std::string name = path == "-" ? "<stdin>" : path;
        std::string text;
        int reason = 0;
        source_read outcome = source_read::unreadable;
        {
            // Ctrl-C ends the wait for input with the fatal line; elsewhere
            // it ends velk as it did.
            interrupt_signal interrupts(vm, interrupt_signal::mode::script);
            outcome = path == "-" ? read_standard_input(interrupts, bounds, text, &reason)
                                  : read_source_file(path.c_str(), interrupts, bounds, text, &reason);
        }
        switch (outcome) {
        case source_read::done: break;
        case source_read::unreadable:
            streams.diagnostics().write(messages::cannot_read_for_format(name, std::strerror(reason)));
            status = 1;
            continue;
        // As a script too large to format: its fatal line, and on to the
        // next file.
        case source_read::out_of_memory: status = report_stop(streams, stop_reason::out_of_memory); continue;
        // As a run stops: its fatal line and status, and no file after it.
        case source_read::out_of_time: return report_stop(streams, stop_reason::time_limit);  // no deadline is set
        case source_read::interrupted: return report_stop(streams, stop_reason::interrupted);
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
