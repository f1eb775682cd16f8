#include "SerialNumbers.h"

#include <random>

namespace unitproto::serial {

bool isReserved(int32_t sn)
{
    return sn == kCloudModeEnd || sn == kKeepWaiting || sn == kKeepAlive || sn == kResent;
}

int32_t random()
{
    thread_local std::mt19937 engine{std::random_device{}()};
    std::uniform_int_distribution<int32_t> draw(1, kRandomMax);
    for (;;) {
        const int32_t sn = draw(engine);
        if (!isReserved(sn))
            return sn;
    }
}

}  // namespace unitproto::serial
