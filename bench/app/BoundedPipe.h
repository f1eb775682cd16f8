#pragma once

// Named-pipe exchanges between a benchmark and the probe inside the app it started, each under a
// time bound: a side that has gone (a stopped app, a benchmark that gave up on an answer) makes
// the other give up in time instead of waiting for ever in an open.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace boundedpipe {

using Clock = std::chrono::steady_clock;

// Writes the text to the pipe once a reader has it open; false when none came within the bound.
inline bool write(const std::string& path, const std::string& text, std::chrono::milliseconds bound)
{
    const auto end = Clock::now() + bound;
    int fd = -1;
    // Without a reader a non-blocking open for writing fails at once (ENXIO): try again until one comes.
    while ((fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0) {
        if ((errno != ENXIO && errno != EINTR && errno != ENOENT) || Clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n > 0) {
            written += static_cast<size_t>(n);
            continue;
        }
        if ((n < 0 && errno != EAGAIN && errno != EINTR) || Clock::now() >= end)
            break;
        pollfd ready{fd, POLLOUT, 0};
        ::poll(&ready, 1, 10);
    }
    ::close(fd);
    return written == text.size();
}

// Reads what one writer writes into the pipe, until it closes it; nothing when no writer came and
// went within the bound.
inline std::optional<std::string> read(const std::string& path, std::chrono::milliseconds bound)
{
    const auto end = Clock::now() + bound;
    // A non-blocking open for reading succeeds at once, and poll reports no hang-up until a
    // writer has come, so the wait below covers the writer's open as well.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string text;
    bool writerCame = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0)
            break;
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(left)) <= 0)
            continue;
        char buffer[512];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            writerCame = true;
            text.append(buffer, static_cast<size_t>(n));
        } else if (n == 0 && (writerCame || (ready.revents & POLLHUP))) {
            ::close(fd);
            return text;
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            break;
        } else if (n == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ::close(fd);
    return std::nullopt;
}

// Hands each byte written into the pipe to the handler, for as long as the pipe is there. Held
// open for reading and writing, the pipe never reads as ended between two requests: a request
// written just as a reader closed would be lost with it.
inline void serveRequests(const std::string& path, const std::function<void(char)>& handle)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return;
    for (;;) {
        char request = 0;
        const ssize_t n = ::read(fd, &request, 1);
        if (n == 1)
            handle(request);
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(fd);
}

}  // namespace boundedpipe
