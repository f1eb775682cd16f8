#include "LeakCheckAtEnd.h"

#if defined(__SANITIZE_ADDRESS__)

#include <sanitizer/lsan_interface.h>

// Test processes look for leaks themselves, at the end of main; the exit handler's look is off.
// The options from the environment still come after these.
extern "C" const char* __lsan_default_options()
{
    return "leak_check_at_exit=0";
}

// The sanitizer's hook on __tls_get_addr records the dynamic thread-local blocks the leak check
// scans; with this glibc it now and then records a bogus block (its start a few kilobytes above
// zero) for a library loaded at run time, and the check's tracer crashes reading it ("Tracer
// caught signal 11" in ScanRangeForPointers). Without the hook the check still finds what those
// blocks point to: glibc allocates them on the heap, reachable from the thread's own data.
extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}

int checkLeaksAtEnd(int result)
{
    return __lsan_do_recoverable_leak_check() ? 1 : result;
}

#else

int checkLeaksAtEnd(int result)
{
    return result;
}

#endif
