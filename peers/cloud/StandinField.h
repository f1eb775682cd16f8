#pragma once

#include <string>
#include <vector>

namespace cloudstandin {

// One XML element of a request or reply: its name, its own text and its child elements.
struct StandinField {
    std::string name;
    std::string text;
    std::vector<StandinField> children;

    StandinField() = default;
    StandinField(std::string fieldName, std::string fieldText)
        : name(std::move(fieldName)), text(std::move(fieldText)) {}
    StandinField(std::string fieldName, std::vector<StandinField> fieldChildren)
        : name(std::move(fieldName)), children(std::move(fieldChildren)) {}

    // Text of the first child of that name, or the empty text.
    std::string child(const std::string& childName) const;
};

}  // namespace cloudstandin
