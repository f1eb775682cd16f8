/*
 * Holds one screen height for the whole process, tall at first.
 */
#include "Screen.h"

namespace {
double g_height = Screen::kTallHeight;
}

double Screen::height() { return g_height; }

void Screen::setHeight(double height) { g_height = height; }
