#include "LocationNode.h"

#include "util/LocalizedStrings.h"
#include "util/StringAdditions.h"

#include <string_view>

namespace {

struct LocalSubtree {
    const char* language;
    const char* prefix;
};

constexpr LocalSubtree kLocalSubtrees[] = {
    {"it", LocationNode::kItalianPrefix},
    {"es", LocationNode::kSpanishPrefix},
    {"fr", LocationNode::kFrenchPrefix},
    {"ru", LocationNode::kRussianPrefix},
};

// The string table's key of a place's title: the prefix and the node id.
constexpr const char* kStringKeyPrefix = "location.";

}  // namespace

std::string LocationNode::localizedTitle() const
{
    if (StringAdditions::isChineseInterface())
        return m_title;
    for (const auto& subtree : kLocalSubtrees) {
        if (!StringAdditions::isCurrentLanguage(subtree.language))
            continue;
        // A node of the subtree without a local title of its own shows its English one.
        if (std::string_view(m_nodeId).starts_with(subtree.prefix) && !m_titleLocal.empty())
            return m_titleLocal;
        break;
    }
    // Places the tree has no title for in the interface language (the countries, outside
    // their own subtree) take the string table's, so a picker does not mix in English.
    const std::string key = std::string(kStringKeyPrefix) + m_nodeId;
    if (LocalizedStrings::has(key))
        return LocalizedStrings::text(key);
    return m_titleEn;
}
