// libFuzzer harness for the language server's input, framing and JSON
// together: the input is what a client writes to `velk --lsp`, served by
// velk::lsp::serve from a memory file until its end (or "exit"), with the
// worker checking and running the documents without a pause (the runs
// within the fuzz build's step budget, and interrupted when the input ends).
// Built with -DVELK_FUZZ=ON (clang) where the language server is.
//
// An input starting with '{' is a list of message bodies, one a line, each
// framed here with its exact Content-Length, so that mutations of the JSON
// keep their frames; any other input is the byte stream as is (headers,
// bodies and whatever else).
//
// Besides crashes, sanitizer reports and leaks, it checks what the server
// wrote: only frames, each a Content-Length header and a JSON body.
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "lsp/server.h"

namespace {

[[noreturn]] void finding(const std::string& what) {
    std::fprintf(stderr, "velk_fuzz_lsp: %s\n", what.c_str());
    std::abort();
}

// The client's bytes: the input, or its lines framed.
std::string client_bytes(std::string_view input) {
    if (input.empty() || input.front() != '{') return std::string(input);
    std::string framed;
    while (!input.empty()) {
        const std::size_t end = input.find('\n');
        const std::string_view body = input.substr(0, end);
        framed += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
        framed += body;
        input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
    }
    return framed;
}

int memory_file(std::string_view contents) {
    const int fd = memfd_create("velk-fuzz-lsp", MFD_CLOEXEC);
    if (fd < 0) finding("memfd_create failed");
    std::size_t written = 0;
    while (written < contents.size()) {
        const ssize_t put = ::write(fd, contents.data() + written, contents.size() - written);
        if (put <= 0) finding("writing the memory file failed");
        written += static_cast<std::size_t>(put);
    }
    ::lseek(fd, 0, SEEK_SET);
    return fd;
}

std::string contents_of(int fd) {
    std::string contents;
    ::lseek(fd, 0, SEEK_SET);
    char chunk[65536];
    ssize_t got;
    while ((got = ::read(fd, chunk, sizeof chunk)) > 0) contents.append(chunk, static_cast<std::size_t>(got));
    return contents;
}

// Every byte the server wrote belongs to a frame whose body is JSON.
void check_output(std::string_view output) {
    constexpr std::string_view header = "Content-Length: ";
    while (!output.empty()) {
        if (!output.starts_with(header)) finding("output that is not a frame");
        output.remove_prefix(header.size());
        const std::size_t end = output.find("\r\n\r\n");
        if (end == std::string_view::npos) finding("a frame without its blank line");
        const std::size_t length = std::stoul(std::string(output.substr(0, end)));
        output.remove_prefix(end + 4);
        if (length > output.size()) finding("a frame shorter than its Content-Length");
        if (!nlohmann::json::accept(output.substr(0, length))) finding("a frame whose body is not JSON");
        output.remove_prefix(length);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int input = memory_file(client_bytes(std::string_view(reinterpret_cast<const char*>(data), size)));
    const int output = memory_file({});
    velk::lsp::server_settings settings;
    settings.version = "fuzz";
    settings.pause = std::chrono::milliseconds(0);
    settings.limits.seconds = 0.25;
    settings.limits.memory = std::size_t{16} << 20;
    settings.limits.check_seconds = 1;
    settings.limits.check_memory = std::size_t{64} << 20;
    velk::lsp::serve(input, output, settings);
    check_output(contents_of(output));
    ::close(input);
    ::close(output);
    return 0;
}
