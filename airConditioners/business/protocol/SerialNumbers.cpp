#include "SerialNumbers.h"

#include <mutex>
#include <random>

namespace unitproto::serial {

bool isReserved(int32_t sn)
{
    return sn == kCloudModeEnd || sn == kKeepWaiting || sn == kKeepAlive || sn == kResent;
}

int32_t random()
{
    // One engine for the process, seeded once: commands are made on short-lived threads, and
    // seeding an engine of their own would cost each of them a read of the system's entropy.
    static std::mutex mutex;
    static std::mt19937 engine{std::random_device{}()};
    std::uniform_int_distribution<int32_t> draw(1, kRandomMax);
    std::lock_guard lock(mutex);
    for (;;) {
        const int32_t sn = draw(engine);
        if (!isReserved(sn))
            return sn;
    }
}

}  // namespace unitproto::serial
