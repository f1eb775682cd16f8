#pragma once

#include <string>

// One node of the country, province and city tree ("Location_2").
class LocationNode {
public:
    // Node-id prefixes of the subtrees shown in their country's language.
    static constexpr const char* kItalianPrefix = "204";
    static constexpr const char* kSpanishPrefix = "206";
    static constexpr const char* kFrenchPrefix = "202";
    static constexpr const char* kRussianPrefix = "208";

    // The title for the interface language: Chinese in the Chinese interface, the local
    // title inside the subtree of the interface language's country, else English.
    std::string localizedTitle() const;

    const std::string& nodeId() const { return m_nodeId; }
    void setNodeId(const std::string& value) { m_nodeId = value; }
    const std::string& title() const { return m_title; }
    void setTitle(const std::string& value) { m_title = value; }
    const std::string& titleEn() const { return m_titleEn; }
    void setTitleEn(const std::string& value) { m_titleEn = value; }
    const std::string& titleLocal() const { return m_titleLocal; }
    void setTitleLocal(const std::string& value) { m_titleLocal = value; }
    const std::string& parentId() const { return m_parentId; }
    void setParentId(const std::string& value) { m_parentId = value; }
    int level() const { return m_level; }
    void setLevel(int value) { m_level = value; }
    bool isEnd() const { return m_isEnd; }
    void setIsEnd(bool value) { m_isEnd = value; }

private:
    std::string m_nodeId;
    std::string m_title;
    std::string m_titleEn;
    std::string m_titleLocal;
    std::string m_parentId;
    int m_level = 0;
    bool m_isEnd = false;
};
