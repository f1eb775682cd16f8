#pragma once

#include <QByteArray>

#include <sys/resource.h>
#include <unistd.h>

// What the reader processes (of PDF documents and of pages) may take of the machine and of their
// input: outside
// input may ask their engines for any amount of processor time or memory, and a process over
// its ceiling is ended by the system. The app's own bounds come first; these are the last word.
namespace ReaderProcessLimits {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kUnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kUnderAddressSanitizer = true;
#else
inline constexpr bool kUnderAddressSanitizer = false;
#endif
#else
inline constexpr bool kUnderAddressSanitizer = false;
#endif

// How many times slower the same work may run in the sanitizers' build (the test suite's), where
// bounds of processor time grow by as much. The engines themselves (Qt, FreeType, the PDF engine)
// are the system's and not instrumented: most of the work runs at its usual speed there.
inline constexpr int kSanitizerSlowdown = kUnderAddressSanitizer ? 2 : 1;

inline constexpr rlim_t kAddressSpaceBytes = 2048ULL * 1024 * 1024;

// The process's ceiling of processor seconds and, outside the address sanitizer (which reserves
// terabytes of address space up front), of address space.
inline void apply(rlim_t cpuSeconds)
{
    rlimit cpu{cpuSeconds, cpuSeconds + 5};
    setrlimit(RLIMIT_CPU, &cpu);
    if (!kUnderAddressSanitizer) {
        rlimit memory{kAddressSpaceBytes, kAddressSpaceBytes};
        setrlimit(RLIMIT_AS, &memory);
    }
}

// The request on standard input, whole; empty when it is larger than maxBytes or cannot be read.
inline QByteArray readStandardInput(long long maxBytes)
{
    QByteArray bytes;
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (got < 0)
            return {};
        if (got == 0)
            return bytes;
        if (bytes.size() + got > maxBytes)
            return {};
        bytes.append(chunk, got);
    }
}

}  // namespace ReaderProcessLimits
