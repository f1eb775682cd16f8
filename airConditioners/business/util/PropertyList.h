#pragma once

#include <memory>
#include <optional>
#include <string>

// An XML property list whose root is a dictionary, read and changed in place so that
// entries this code does not know survive a rewrite.
class PropertyList {
public:
    PropertyList();   // an empty dictionary
    ~PropertyList();
    PropertyList(PropertyList&&) noexcept;
    PropertyList& operator=(PropertyList&&) noexcept;
    PropertyList(const PropertyList&) = delete;
    PropertyList& operator=(const PropertyList&) = delete;

    // Absent when the file cannot be read or is not a property list with a root dictionary.
    static std::optional<PropertyList> fromFile(const std::string& path);
    static std::optional<PropertyList> fromXml(const std::string& xml);

    // The <string> value of a key; absent when the key is missing or holds another type.
    std::optional<std::string> string(const std::string& key) const;
    // Sets the key to a <string> value, replacing any earlier value of the key.
    void setString(const std::string& key, const std::string& value);
    std::string toXml() const;

private:
    struct Document;
    explicit PropertyList(std::unique_ptr<Document> document);
    std::unique_ptr<Document> m_document;
};
