#include "LeakCheckAtEnd.h"

#if defined(__SANITIZE_ADDRESS__)

#include <sanitizer/lsan_interface.h>

// Test processes look for leaks themselves, at the end of main; the exit handler's look is off.
// The options from the environment still come after these.
extern "C" const char* __lsan_default_options()
{
    return "leak_check_at_exit=0";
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
