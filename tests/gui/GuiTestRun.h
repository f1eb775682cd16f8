#pragma once

// The GUI tests' main once the window system is chosen: makes the QApplication, installs the
// Qt event loop as the main queue, runs every test and checks for leaks; returns the exit status.
int runGuiTests(int argc, char** argv);
