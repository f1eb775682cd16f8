/*
 * Cuts a picture's cache name from its address by position alone.
 */
#include "PictureName.h"

std::optional<std::string> PictureName::ofAddress(const std::string& address)
{
    // Without this check substr would throw or return a shorter name.
    if (address.size() < kOffset + kLength)
        return std::nullopt;
    return address.substr(kOffset, kLength);
}
