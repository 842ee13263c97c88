// velk language server: reading and writing framed JSON-RPC messages.
#include "lsp/message_stream.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string_view>

namespace velk::lsp {
namespace {

constexpr std::string_view header_end = "\r\n\r\n";
// A header block longer than this without its blank line is not one.
constexpr std::size_t longest_header = 8192;
// Input without a message for this long (unframed bytes, headers without a
// length) is not a client's: the reader stops there, as at the end of the
// input, rather than dropping it forever (an endless stream of zeros).
constexpr std::size_t longest_unframed = std::size_t{1} << 20;
// A batch takes no more input once it holds this many items or bytes of
// bodies; the rest waits for the next batch.
constexpr std::size_t batch_items = 1024;
constexpr std::size_t batch_bytes = std::size_t{16} << 20;

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The Content-Length of a header block (its lines, without the blank line),
// or nothing when it has none or an unreadable one.
std::optional<std::size_t> content_length(std::string_view headers) {
    // The last Content-Length wins, but an unreadable one at any place rejects the whole block.
    // Other headers and lines without a colon are skipped.
    std::optional<std::size_t> length;
    while (!headers.empty()) {
        const std::size_t line_end = headers.find("\r\n");
        const std::string_view line = headers.substr(0, line_end);
        headers = line_end == std::string_view::npos ? std::string_view() : headers.substr(line_end + 2);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || !equal_ignoring_case(line.substr(0, colon), "content-length")) continue;
        std::string_view number = line.substr(colon + 1);
        while (!number.empty() && (number.front() == ' ' || number.front() == '\t')) number.remove_prefix(1);
        while (!number.empty() && (number.back() == ' ' || number.back() == '\t')) number.remove_suffix(1);
        std::size_t parsed = 0;
        const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), parsed);
        // The whole value must be digits that fit: "12x" stops early, "-5" is no unsigned number
        // and a huge value overflows, so each gives nothing.
        if (error != std::errc() || end != number.data() + number.size() || number.empty()) return std::nullopt;
        length = parsed;
    }
    return length;
}

}  // namespace

message_reader::message_reader(int fd, std::size_t largest_body) : fd_(fd), largest_body_(largest_body) {}

// True means bytes were read, not that the buffer grew: they may all have belonged to a dropped
// body. Read errors other than an interrupted call count as the end of the input.
bool message_reader::fill() {
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd_, chunk, sizeof chunk);
        if (got > 0) {
            std::size_t usable = static_cast<std::size_t>(got);
            std::size_t skip = 0;
            // With 70000 bytes left to drop, a full read of 65536 is dropped whole and leaves
            // 4464; the next read skips those and keeps what follows.
            if (discard_left_ > 0) {
                skip = std::min(discard_left_, usable);
                discard_left_ -= skip;
            }
            buffer_.append(chunk + skip, usable - skip);
            return true;
        }
        if (got < 0 && errno == EINTR) continue;
        return false;
    }
}

bool message_reader::full(const std::vector<frame>& batch) const {
    return batch.size() >= batch_items || batch_bytes_ >= batch_bytes;
}

void message_reader::drop_unframed(std::size_t bytes, std::string why, std::vector<frame>& into) {
    // Only the first error of a stretch without a message is reported, so
    // that garbage makes one line, not one for each read.
    if (unframed_ == 0) into.push_back({{}, std::move(why)});
    unframed_ += bytes;
    if (unframed_ > longest_unframed) {
        into.push_back({{},
                        "more than " + std::to_string(longest_unframed) +
                            " bytes without a message; the input is not framed as the protocol's, the server stops"});
        at_end_ = true;
    }
}

void message_reader::take_complete(std::vector<frame>& into) {
    std::size_t start = 0;
    for (;;) {
        // Everything left belongs to the dropped body, or nothing more is
        // read.
        if (discard_left_ > 0 || at_end_ || full(into)) break;
        if (in_body_) {
            if (buffer_.size() - start < body_wanted_) break;
            into.push_back({buffer_.substr(start, body_wanted_), {}});
            batch_bytes_ += body_wanted_;
            start += body_wanted_;
            in_body_ = false;
            continue;
        }
        const std::size_t end = buffer_.find(header_end, start);
        if (end == std::string::npos) {
            if (buffer_.size() - start > longest_header) {
                // Load-bearing: the bytes kept ("\r", "\r\n", "\r\n\r")
                // could begin the blank line that ends the garbage, so the
                // reader finds the next header even when a read splits
                // that line.
                const std::string_view garbage = std::string_view(buffer_).substr(start);
                std::size_t kept = header_end.size() - 1;
                while (kept > 0 && !garbage.ends_with(header_end.substr(0, kept))) --kept;
                const std::size_t dropped = garbage.size() - kept;
                drop_unframed(dropped,
                              "a header without its blank line; the input up to the next blank line is dropped", into);
                start += dropped;
            }
            break;
        }
        const std::optional<std::size_t> length = content_length(std::string_view(buffer_).substr(start, end - start));
        const std::size_t header_size = end + header_end.size() - start;
        start = end + header_end.size();
        if (!length) {
            drop_unframed(header_size, "a header without a valid Content-Length; it was dropped", into);
            continue;
        }
        unframed_ = 0;
        if (*length > largest_body_) {
            into.push_back({{},
                            "a message of " + std::to_string(*length) + " bytes, more than the " +
                                std::to_string(largest_body_) + " bytes accepted; it was dropped"});
            const std::size_t here = std::min(*length, buffer_.size() - start);
            start += here;
            discard_left_ = *length - here;
            continue;
        }
        body_wanted_ = *length;
        in_body_ = true;
    }
    buffer_.erase(0, start);
}

std::optional<std::vector<frame>> message_reader::read_batch() {
    std::vector<frame> batch;
    batch_bytes_ = 0;
    take_complete(batch);
    while (batch.empty()) {
        if (at_end_ || !fill()) {
            at_end_ = true;
            return std::nullopt;
        }
        take_complete(batch);
    }
    // Whatever else has already arrived joins the batch (a cancellation
    // right behind its request), up to the batch's bound: input that is
    // always ready (a file, a device) must not make one endless batch.
    pollfd ready{fd_, POLLIN, 0};
    while (!at_end_ && !full(batch) && ::poll(&ready, 1, 0) > 0) {
        if (!fill()) at_end_ = true;
        take_complete(batch);
    }
    return batch;
}

void message_writer::send(const std::string& body) {
    const std::string message = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    // Held until the last byte is out: one write may take just part of a message, and another
    // thread's bytes must not land in between.
    const std::lock_guard<std::mutex> hold(mutex_);
    std::size_t written = 0;
    while (written < message.size()) {
        const ssize_t put = ::write(fd_, message.data() + written, message.size() - written);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return;
        written += static_cast<std::size_t>(put);
    }
}

}  // namespace velk::lsp
