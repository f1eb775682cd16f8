#pragma once

// The end of a test process in the sanitized build: leaks are looked for here, at the end of
// main while every library is still loaded, instead of in the sanitizer's exit handler (which
// ran after Qt had unloaded its plugins). Returns the process's exit status: `result`, or 1
// when a leak was found. Elsewhere it returns `result`.
int checkLeaksAtEnd(int result);
