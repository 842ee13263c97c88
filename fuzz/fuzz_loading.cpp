// libFuzzer harness for the command line's loading path: the input is a
// script, written to a regular file, a FIFO or standard input (a pipe) and
// loaded through velk::cli::load_script under a memory bound and a deadline,
// then run (or checked) as the program would, with small limits. Built with
// -DVELK_FUZZ=ON (clang).
//
// A first line starting with "#!" gives the command line: its words after
// the first are the program's arguments (parsed by parse_command_line), the
// script operand standing for the input whatever its name ("-" for standard
// input), and words starting with '+' are the harness's own:
//   +fifo     the file is a FIFO a writer thread fills
//   +dir      the file is a directory (cannot be read)
//   +missing  the file does not exist (cannot be read)
//   +pause    the writer (FIFO or standard input) stops for 20 ms halfway
//   +drip     the writer writes a few bytes at a time
//   +ctrlc    a SIGINT before loading (or, with +pause, during the pause)
// Without such a line the input is run as `velk FILE` would run it. With no
// --memory-limit, the bound is 16 MiB; a run's limits are at most 16 MiB and
// 0.25 seconds.
//
// Besides crashes, sanitizer reports and leaks, it checks the loader's
// result: the text whole (its "#!" line blanked) when it fits the bound, the
// out-of-memory stop when it does not, nothing for a path that cannot be
// read, and a time-limit or Ctrl-C stop only when one was due.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cli/command_line.h"
#include "cli/script_loader.h"
#include "cli/signals.h"
#include "velk/velk.h"

namespace {

[[noreturn]] void finding(std::string_view what) {
    std::fprintf(stderr, "velk_fuzz_loading: %.*s\n", static_cast<int>(what.size()), what.data());
    std::abort();
}

class null_sink final : public velk::text_sink {
public:
    void write(std::string_view) override {}
};

constexpr std::size_t largest_run_memory = std::size_t{16} << 20;
constexpr double longest_run = 0.25;

// The harness's own directory, with a FIFO, made once per process.
struct workspace {
    std::string directory;
    std::string file;
    std::string fifo;
    std::string missing;
};

workspace* the_workspace = nullptr;

void remove_workspace() {
    if (!the_workspace) return;
    ::unlink(the_workspace->file.c_str());
    ::unlink(the_workspace->fifo.c_str());
    ::rmdir(the_workspace->directory.c_str());
}

// What the first line asks of the harness.
struct harness_words {
    bool fifo = false;
    bool directory = false;
    bool missing = false;
    bool pause = false;
    bool drip = false;
    bool ctrl_c = false;
};

// The program's arguments from the input's first line, and the harness's
// words taken out of them.
std::vector<std::string> arguments_of(std::string_view input, harness_words& words) {
    std::vector<std::string> arguments{"velk"};
    if (!input.starts_with("#!")) {
        arguments.emplace_back("script.vlk");
        return arguments;
    }
    const std::size_t feed = input.find('\n');
    std::string_view line = input.substr(2, feed == std::string_view::npos ? feed : feed - 2);
    bool first = true;
    while (!line.empty()) {
        const std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string_view::npos) break;
        line.remove_prefix(start);
        const std::size_t end = std::min(line.find_first_of(" \t"), line.size());
        const std::string_view word = line.substr(0, end);
        line.remove_prefix(end);
        if (first) {
            first = false;  // the interpreter's path
            continue;
        }
        if (word == "+fifo")
            words.fifo = true;
        else if (word == "+dir")
            words.directory = true;
        else if (word == "+missing")
            words.missing = true;
        else if (word == "+pause")
            words.pause = true;
        else if (word == "+drip")
            words.drip = true;
        else if (word == "+ctrlc")
            words.ctrl_c = true;
        else
            arguments.emplace_back(word);
    }
    return arguments;
}

// Writes the input to a descriptor from a thread of its own, and closes it.
class writer {
public:
    // With a negative `descriptor`, opens the FIFO at `path` first, once it
    // has a reader (or gives up when the reader is done).
    writer(std::string path, int descriptor, std::string_view text, const harness_words& words, pthread_t reader)
        : thread_([this, path = std::move(path), descriptor, text, words, reader] {
              // SIGINT is for the reader's thread only.
              sigset_t interrupt_only;
              sigemptyset(&interrupt_only);
              sigaddset(&interrupt_only, SIGINT);
              pthread_sigmask(SIG_BLOCK, &interrupt_only, nullptr);
              const int out = descriptor >= 0 ? descriptor : open_fifo(path);
              if (out < 0) return;
              const std::size_t half = text.size() / 2;
              std::size_t written = 0;
              bool paused = false;
              while (written < text.size()) {
                  if (words.pause && !paused && written >= half) {
                      paused = true;
                      if (words.ctrl_c) pthread_kill(reader, SIGINT);
                      std::this_thread::sleep_for(std::chrono::milliseconds(20));
                  }
                  std::size_t chunk = text.size() - written;
                  if (words.drip) chunk = std::min<std::size_t>(chunk, 1 + written % 7);
                  if (words.pause && !paused) chunk = std::min(chunk, half - written);
                  const ssize_t count = ::write(out, text.data() + written, chunk);
                  if (count < 0) {
                      if (errno == EINTR) continue;
                      break;  // the reader left (EPIPE)
                  }
                  written += static_cast<std::size_t>(count);
              }
              ::close(out);
          }) {}
    // Call once the reader is done: a writer still waiting for it stops.
    void finish() {
        reader_done_.store(true);
        if (thread_.joinable()) thread_.join();
    }
    ~writer() { finish(); }
    writer(const writer&) = delete;
    writer& operator=(const writer&) = delete;

private:
    // Opening without blocking fails (ENXIO) until the FIFO has a reader;
    // once open, the writes block.
    int open_fifo(const std::string& path) {
        for (;;) {
            const int out = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (out >= 0) {
                ::fcntl(out, F_SETFL, ::fcntl(out, F_GETFL) & ~O_NONBLOCK);
                return out;
            }
            if (errno != ENXIO || reader_done_.load()) return -1;
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    }

    std::atomic<bool> reader_done_{false};
    std::thread thread_;
};

// The input as the loader must give it: its "#!" line blanked, its line
// feed kept.
std::string expected_text(std::string_view input) {
    std::string text(input);
    if (text.starts_with("#!")) text.erase(0, std::min(text.find('\n'), text.size()));
    return text;
}

// Standard input read from a pipe for the lifetime of the object.
class piped_standard_input {
public:
    piped_standard_input() {
        // Standard input may be closed (then the pipe may get its number).
        saved_ = ::dup(STDIN_FILENO);
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) finding("no pipe");
        if (ends[0] != STDIN_FILENO) {
            ::dup2(ends[0], STDIN_FILENO);
            ::close(ends[0]);
        }
        write_end_ = ends[1];
    }
    // Puts standard input back, which closes the pipe's read end: a writer
    // still writing gets EPIPE.
    ~piped_standard_input() {
        if (saved_ >= 0) {
            ::dup2(saved_, STDIN_FILENO);
            ::close(saved_);
        } else {
            ::close(STDIN_FILENO);
        }
    }
    piped_standard_input(const piped_standard_input&) = delete;
    piped_standard_input& operator=(const piped_standard_input&) = delete;
    int write_end() const { return write_end_; }

private:
    int saved_ = -1;
    int write_end_ = -1;
};

void check_load(const velk::cli::options& given, const harness_words& words, std::string_view input,
                const velk::cli::load_result& load, bool deadline_set) {
    using velk::stop_reason;
    if (given.source == velk::cli::source_kind::text) {
        if (!load.loaded || load.loaded->text != given.script || load.loaded->name != "<command line>")
            finding("the text of -e did not load as given");
        return;
    }
    const bool standard_input = given.source == velk::cli::source_kind::standard_input;
    if (!standard_input && (words.directory || words.missing)) {
        if (load.loaded || load.stopped != stop_reason::none) finding("a path that cannot be read loaded");
        return;
    }
    const std::size_t bound = velk::cli::source_limit(given);
    const bool too_long = input.size() > bound;
    if (load.loaded) {
        if (too_long) finding("a script longer than the memory limit loaded");
        if (load.loaded->text != expected_text(input)) finding("the script loaded is not the input");
        if (load.loaded->name != (standard_input ? "<stdin>" : given.script))
            finding("the script loaded has the wrong name");
        if (words.ctrl_c) finding("a script loaded despite Ctrl-C");
        return;
    }
    switch (load.stopped) {
    case stop_reason::none: finding("a readable script did not load");
    case stop_reason::out_of_memory:
        if (!too_long) finding("a script within the memory limit was refused");
        return;
    case stop_reason::time_limit:
        if (!deadline_set) finding("loading stopped at a time limit not set");
        return;
    case stop_reason::interrupted:
        if (!words.ctrl_c) finding("loading stopped by a Ctrl-C not pressed");
        return;
    case stop_reason::stack_overflow: finding("loading ran out of stack");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A reader that leaves early makes the writer's write fail (EPIPE)
    // rather than end the process.
    signal(SIGPIPE, SIG_IGN);
    char directory[] = "/tmp/velk_fuzz_loading.XXXXXX";
    if (!::mkdtemp(directory)) finding("no temporary directory");
    the_workspace = new workspace{directory, std::string(directory) + "/script.vlk",
                                  std::string(directory) + "/fifo.vlk", std::string(directory) + "/missing.vlk"};
    if (::mkfifo(the_workspace->fifo.c_str(), 0600) != 0) finding("no FIFO");
    std::atexit(remove_workspace);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    harness_words words;
    const std::vector<std::string> arguments = arguments_of(input, words);
    std::vector<const char*> argv;
    argv.reserve(arguments.size());
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    velk::cli::options given = velk::cli::parse_command_line(static_cast<int>(argv.size()), argv.data());
    if (given.what != velk::cli::action::run && given.what != velk::cli::action::check) return 0;
    if (!given.memory_limit) given.memory_limit = largest_run_memory;

    const workspace& place = *the_workspace;
    const bool standard_input = given.source == velk::cli::source_kind::standard_input;
    if (given.source == velk::cli::source_kind::file) {
        given.script = words.directory ? place.directory
                       : words.missing ? place.missing
                       : words.fifo    ? place.fifo
                                       : place.file;
        if (given.script == place.file) {
            const int out = ::open(place.file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (out < 0 || ::write(out, input.data(), input.size()) != static_cast<ssize_t>(input.size()))
                finding("cannot write the script file");
            ::close(out);
        }
    }

    const bool through_fifo = given.source == velk::cli::source_kind::file && given.script == place.fifo;
    const bool piped = standard_input || through_fifo;
    // Ctrl-C needs the handler, which is not installed when SIGINT is
    // ignored (then it would not stop anything).
    struct sigaction interrupt_action {};
    if (sigaction(SIGINT, nullptr, &interrupt_action) != 0 || interrupt_action.sa_handler == SIG_IGN)
        words.ctrl_c = false;

    // As the program does: the time limit counts from before loading, and a
    // run has what loading left of it.
    const velk::deadline until = velk::deadline::after(given.time_limit);
    null_sink quiet;
    velk::interpreter vm;
    vm.set_output(quiet);
    vm.set_diagnostics(quiet);
    vm.set_locations(given.locate);
    vm.set_stack_reserve(velk::interpreter::minimum_stack_reserve);
    const std::size_t run_memory = *given.memory_limit == 0 ? largest_run_memory : *given.memory_limit;
    vm.set_memory_limit(std::min(run_memory, largest_run_memory));
    {
        velk::interrupt_signal interrupts(vm, velk::interrupt_signal::mode::script);
        velk::cli::load_result load;
        {
            std::optional<piped_standard_input> standard;
            if (standard_input) standard.emplace();
            std::optional<writer> filler;
            if (piped)
                filler.emplace(through_fifo ? place.fifo : std::string(), standard ? standard->write_end() : -1, input,
                               words, pthread_self());
            if (words.ctrl_c && !(piped && words.pause)) pthread_kill(pthread_self(), SIGINT);
            load = velk::cli::load_script(given, interrupts, until);
            // The reader's end closes (standard input put back), so that a
            // writer still writing stops, then the writer ends.
            standard.reset();
            if (filler) filler->finish();
        }
        check_load(given, words, input, load, until.is_set());
        if (load.loaded) {
            const double left = until.is_set() ? until.seconds_left() : longest_run;
            vm.set_time_limit(std::clamp(left, 1e-9, longest_run));
            if (given.what == velk::cli::action::check)
                (void)interrupts.check(load.loaded->text, load.loaded->name);
            else
                (void)interrupts.run(load.loaded->text, load.loaded->name);
        }
    }
    return 0;
}
