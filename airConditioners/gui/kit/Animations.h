#pragma once

// The kit's one animation switch. With it on (the default) screen transitions slide; with it
// off they complete at once, so a test that is not about them sees every push
// and pop finished when the call returns.
class Animations {
public:
    static bool enabled();
    static void setEnabled(bool enabled);
};
