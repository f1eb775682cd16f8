#pragma once

#include <cstddef>
#include <optional>
#include <string>

// The name under which a picture of the service is cached: the 21 characters of its address
// that begin at position 11. An address shorter than 32 characters has none; such a
// picture is never cached and shows the placeholder.
class PictureName {
public:
    static constexpr std::size_t kOffset = 11;
    static constexpr std::size_t kLength = 21;

    static std::optional<std::string> ofAddress(const std::string& address);
};
