#pragma once

// The floor of the benchmarks whose app path ends on unit sockets: the same bytes written raw
// on loopback links of our own, each read on a thread of its own as a unit stand-in reads its
// link.
#include "BenchSockets.h"
#include "BenchStats.h"
#include "StandInWire.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace benchsockets {

// The floor: loopback connections of our own, each read on a thread of its own as a unit
// stand-in reads its link; one message written raw on every link, one link after another,
// until the last reader holds its message.
class RawFanOut {
public:
    static constexpr std::chrono::seconds kBound{10};

    // `links` links, each carrying a message of messageSize filler bytes.
    RawFanOut(size_t links, size_t messageSize)
        : RawFanOut(std::vector<std::vector<uint8_t>>(links, std::vector<uint8_t>(messageSize, 0x5a)))
    {
    }
    // One link per message, each carrying its own message (the app's own bytes for each unit).
    explicit RawFanOut(std::vector<std::vector<uint8_t>> messages) : m_messages(std::move(messages))
    {
        for (size_t i = 0; i < m_messages.size(); ++i) {
            sockaddr_in address{};
            const int listener = benchsockets::listenOnLoopback(address);
            const int client = benchsockets::connectWithoutDelay(address);
            const int server = ::accept(listener, nullptr, nullptr);
            ::close(listener);
            m_clients.push_back(client);
            m_readers.emplace_back([this, server, size = m_messages[i].size()] {
                std::vector<uint8_t> buffer(size);
                while (standin::readFull(server, buffer.data(), buffer.size())) {
                    const auto now = std::chrono::steady_clock::now();
                    std::lock_guard lock(m_mutex);
                    ++m_arrived;
                    m_last = std::max(m_last, now);
                    m_changed.notify_all();
                }
                ::close(server);
            });
        }
    }
    ~RawFanOut()
    {
        if (m_writer.joinable()) {
            {
                std::lock_guard lock(m_mutex);
                m_writerStopping = true;
            }
            m_writerWake.notify_one();
            m_writer.join();
        }
        for (int client : m_clients)
            ::shutdown(client, SHUT_RDWR);
        for (auto& reader : m_readers)
            reader.join();
        for (int client : m_clients)
            ::close(client);
    }
    RawFanOut(const RawFanOut&) = delete;
    RawFanOut& operator=(const RawFanOut&) = delete;

    // Microseconds from the first write until the last reader held its message; negative when
    // a message did not arrive within the bound. Leaves out any hand-over to another thread.
    double writeOnEvery()
    {
        const auto start = restart();
        writeAll();
        return untilLastArrived(start);
    }

    // The same, the writes made by a thread of our own that waits on a condition variable and
    // is woken for them: the plainest hand-over to another thread, which an app path that
    // sends from a command thread pays as well. Timed from the word.
    double handOverAndWriteOnEvery()
    {
        if (!m_writer.joinable())
            m_writer = std::thread([this] { writeWhenAsked(); });
        const auto start = restart();
        {
            std::lock_guard lock(m_mutex);
            m_writeAsked = true;
        }
        m_writerWake.notify_one();
        return untilLastArrived(start);
    }

    // The same, the writes made by a thread already running on another processor, polling a
    // flag: a hand-over without a wake-up (the thread is made and running before the timing
    // starts, and ends after it). Timed from the flag.
    double spinningWriterWriteOnEvery()
    {
        std::atomic<int> state{0};  // 0 starting, 1 polling, 2 asked
        std::thread spinner([&] {
            state.store(1, std::memory_order_release);
            const auto giveUp = std::chrono::steady_clock::now() + kBound;
            while (state.load(std::memory_order_acquire) != 2) {
                if (std::chrono::steady_clock::now() > giveUp)
                    return;
            }
            writeAll();
        });
        while (state.load(std::memory_order_acquire) != 1)
            std::this_thread::yield();
        const auto start = restart();
        state.store(2, std::memory_order_release);
        const double took = untilLastArrived(start);
        spinner.join();
        return took;
    }

private:
    std::chrono::steady_clock::time_point restart()
    {
        std::lock_guard lock(m_mutex);
        m_arrived = 0;
        m_last = {};
        return std::chrono::steady_clock::now();
    }

    void writeAll()
    {
        for (size_t i = 0; i < m_clients.size(); ++i)
            standin::writeFull(m_clients[i], m_messages[i].data(), m_messages[i].size());
    }

    double untilLastArrived(std::chrono::steady_clock::time_point start)
    {
        std::unique_lock lock(m_mutex);
        if (!m_changed.wait_for(lock, kBound, [&] { return m_arrived >= m_clients.size(); }))
            return -1;
        return benchstats::micros(m_last - start);
    }

    void writeWhenAsked()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_writerWake.wait(lock, [&] { return m_writeAsked || m_writerStopping; });
            if (m_writerStopping)
                return;
            m_writeAsked = false;
            lock.unlock();
            writeAll();
            lock.lock();
        }
    }

    std::vector<std::vector<uint8_t>> m_messages;
    std::vector<int> m_clients;
    std::vector<std::thread> m_readers;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    size_t m_arrived = 0;
    std::chrono::steady_clock::time_point m_last{};
    std::thread m_writer;
    std::condition_variable m_writerWake;
    bool m_writeAsked = false;
    bool m_writerStopping = false;
};

}  // namespace benchsockets
