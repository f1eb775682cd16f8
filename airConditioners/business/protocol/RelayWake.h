#pragma once

#include <cstddef>

// What the relay link's reader does each time its socket wakes it. The relay may send urgent
// (out-of-band) bytes: they carry nothing for the app and are read and dropped at once, never
// taken into a message. The socket goes on reporting them until the stream has been read past
// them, so they are not waited for again until a message has been read.
class RelayWake {
public:
    // At most this many urgent bytes are taken in one wake.
    static constexpr std::size_t kMaxUrgentBytes = 99;

    struct Steps {
        bool dropUrgent = false;   // read and drop the urgent bytes
        bool readMessage = false;  // read the next message, or learn that the link ended
        bool staleNumber = false;  // the descriptor is no longer an open socket
    };

    // The poll events to wait for; urgentDropped while urgent bytes were dropped since the
    // last message was read.
    static short eventsFor(bool urgentDropped);
    // The steps for the events poll returned, in order: drop, then read.
    static Steps stepsFor(short revents);
    // Reads and drops the urgent bytes waiting on the socket without blocking: how many were
    // read, 0 when none, -1 on a failure.
    static long dropUrgentBytes(int fd);
};
