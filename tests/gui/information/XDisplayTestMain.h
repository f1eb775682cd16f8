#pragma once

#include <QColor>

// What the tests on a virtual X display (XDisplayTestMain.cpp) share.
namespace XDisplayTest {
// The colour of the other program's window.
inline const QColor kCoverColor(30, 60, 230);
// Whether the virtual display started; a test without it skips.
bool hasDisplay();
}  // namespace XDisplayTest
