#pragma once

// The application's interaction switch: while any caller ignores interaction
// (a screen transition runs, say), touches, wheel turns and keys from the user are dropped
// before any widget sees them. Calls nest; main thread only.
class UserInteraction {
public:
    static void beginIgnoringEvents();
    static void endIgnoringEvents();
    static bool isIgnoringEvents();
};
