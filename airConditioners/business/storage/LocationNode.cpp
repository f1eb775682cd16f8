#include "LocationNode.h"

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
    return m_titleEn;
}
