#include "Animations.h"

namespace {
bool g_enabled = true;  // the main thread's alone, like everything on screen
}

bool Animations::enabled()
{
    return g_enabled;
}

void Animations::setEnabled(bool enabled)
{
    g_enabled = enabled;
}
