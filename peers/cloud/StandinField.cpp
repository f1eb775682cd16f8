/*
 * Scans direct children in order; a missing child and an empty one look alike.
 */
#include "StandinField.h"

namespace cloudstandin {

std::string StandinField::child(const std::string& childName) const
{
    for (const auto& entry : children)
        if (entry.name == childName)
            return entry.text;
    return {};
}

}  // namespace cloudstandin
