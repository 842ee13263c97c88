// Unit tests of the console's sinks on descriptors the command-line checks
// cannot set up: a non-blocking pipe whose reader is slow.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "interpreter/console.h"

namespace {

TEST(Console, WaitsForANonBlockingPipeInsteadOfDroppingText) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    ASSERT_EQ(fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK), 0);
    std::string received;
    std::thread reader([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the pipe fills meanwhile
        char chunk[4096];
        ssize_t got;
        while ((got = read(ends[0], chunk, sizeof chunk)) > 0) received.append(chunk, static_cast<std::size_t>(got));
    });
    // Every line different, so a piece lost, written twice or out of order shows.
    std::string text;
    for (int line = 0; text.size() < (std::size_t{1} << 20); ++line) text += std::to_string(line) + '\n';
    int error = -1;
    {
        velk::console_sink sink(ends[1]);
        sink.write(text);
        sink.flush();
        error = sink.error();
    }
    close(ends[1]);
    reader.join();
    close(ends[0]);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(received.size(), text.size());
    EXPECT_TRUE(received == text) << "the text arrived changed";
}

}  // namespace
