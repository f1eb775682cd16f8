#pragma once

#include <string>
#include <vector>

namespace cloudstandin {

// The pieces of a comma-separated list, empty pieces dropped.
std::vector<std::string> splitAtComma(const std::string& text);
// MAC texts compared without regard to case.
bool sameMac(const std::string& a, const std::string& b);
std::string upperCase(std::string text);

}  // namespace cloudstandin
