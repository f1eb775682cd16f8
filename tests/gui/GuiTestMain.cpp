#include "GuiTestRun.h"

#include <cstdlib>

int main(int argc, char** argv)
{
    // No display is needed: the offscreen platform draws into memory.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return runGuiTests(argc, argv);
}
