#pragma once

#include <chrono>

// Gives memory the program has freed back to the system once the program comes to rest. The
// allocator keeps what threads freed (the media framework's start, the replies read at login,
// a closed screen's views) for later use; at rest that is several MiB nobody needs.
class FreedMemory {
public:
    // Quiet this long after the last request and the memory goes back.
    static constexpr std::chrono::milliseconds kRestDelay{3000};

    // Asks for the freed memory to go back once no request has come for kRestDelay; the work
    // runs on a worker thread. Call on the main thread.
    static void releaseWhenAtRest();
    // Times the freed memory went back so far.
    static int releasesDone();
};
