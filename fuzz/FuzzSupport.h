#pragma once

#include "util/Log.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace fuzzsupport {

// Parsers log their rejections; the fuzzers only want crashes.
inline void quietLogs()
{
    Log::setLevel(Log::Level::Error);
}

// A private temporary home for the app's files (settings, user defaults, documents, the
// database), so a fuzzer never reads or writes a developer's own. Returns its path.
inline std::string privateFolders()
{
    static std::string root;
    if (!root.empty())
        return root;
    char pattern[] = "/tmp/norvo-air-fuzz-XXXXXX";
    if (!::mkdtemp(pattern))
        std::abort();
    root = pattern;
    ::setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
    ::setenv("HOME", root.c_str(), 1);
    return root;
}

// What a target does once before its first input: quiet logs and, for the targets that reach
// the app's files, a private home for them.
enum class Files { Untouched, Private };
inline int setUp(Files files)
{
    quietLogs();
    if (files == Files::Private)
        privateFolders();
    return 0;
}

// A connected stream whose far end has written data and closed, so every read ends.
class FedStream {
public:
    // How the data is written: all of it as ordinary bytes, or as chunks, each a flag byte
    // (bit 0: sent urgent, the last byte then out-of-band), a length byte and that many bytes.
    enum class Form { Plain, UrgentChunks };

    FedStream(const uint8_t* data, size_t size, Form form = Form::Plain)
    {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
            return;
        const int buffer = 1 << 20;
        ::setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
        ::setsockopt(fds[0], SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
        if (form == Form::Plain)
            writePlain(fds[1], data, size);
        else
            writeChunks(fds[1], data, size);
        ::close(fds[1]);
        m_fd = fds[0];
    }
    ~FedStream()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FedStream(const FedStream&) = delete;
    FedStream& operator=(const FedStream&) = delete;
    int fd() const { return m_fd; }

private:
    static void writePlain(int fd, const uint8_t* data, size_t size)
    {
        size_t done = 0;
        while (done < size) {
            const ssize_t put = ::write(fd, data + done, size - done);
            if (put <= 0)
                break;
            done += size_t(put);
        }
    }
    static void writeChunks(int fd, const uint8_t* data, size_t size)
    {
        size_t at = 0;
        while (at + 2 <= size) {
            const bool urgent = (data[at] & 1) != 0;
            const size_t length = std::min<size_t>(data[at + 1], size - at - 2);
            at += 2;
            if (length > 0 && ::send(fd, data + at, length, (urgent ? MSG_OOB : 0) | MSG_DONTWAIT) < 0)
                break;
            at += length;
        }
    }

    int m_fd = -1;
};

}  // namespace fuzzsupport
