#pragma once

#include <chrono>

// Gives memory the program has freed back to the system once the program comes to rest. The
// allocator keeps what threads freed (the media framework's start, the replies read at login,
// a closed screen's views) for later use; at rest that is several MiB nobody needs.
class FreedMemory {
public:
    // Quiet this long after the last request and the memory goes back.
    static constexpr std::chrono::milliseconds kRestDelay{3000};
    // The start's traffic (the LAN search, the units' links and first status queries) is over
    // this long after the menu first shows.
    static constexpr std::chrono::milliseconds kStartSettleDelay{10000};
    // Heaps the allocator may keep for all threads together.
    static constexpr int kArenas = 2;

    // Keeps the allocator to kArenas heaps: by default each thread that allocates while another
    // holds a heap's lock gets a heap of its own, and the start's dozens of threads (links, the
    // picture decoders, the media framework's) leave dozens of heaps, each keeping its freed
    // pages and its top. Call first in main, before any thread starts.
    static void limitArenas();
    // Asks for the freed memory to go back once no request has come for kRestDelay; the work
    // runs on a worker thread. Call on the main thread.
    static void releaseWhenAtRest();
    // Asks, once in the program's life, for the freed memory to go back kStartSettleDelay from
    // now (and then at rest, as releaseWhenAtRest): what the start's bursts freed. Later calls
    // change nothing. Call on the main thread.
    static void releaseOnceStartHasSettled();
    // Whether that one release after the start is still to come.
    static bool startReleasePending();
    // Times the freed memory went back so far.
    static int releasesDone();
};
