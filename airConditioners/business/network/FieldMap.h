#pragma once

#include "FieldValue.h"

#include <cstddef>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

// The request fields of one web-service operation, kept in insertion order (the order in
// which the body's elements are written). Setting an existing key replaces its value in place.
class FieldMap {
public:
    using Entry = std::pair<std::string, FieldValue>;

    FieldMap() = default;
    FieldMap(std::initializer_list<Entry> entries);

    void set(const std::string& key, FieldValue value);
    const FieldValue* find(const std::string& key) const;
    bool contains(const std::string& key) const { return find(key) != nullptr; }
    bool erase(const std::string& key);

    std::size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    std::vector<Entry>::const_iterator begin() const { return m_entries.begin(); }
    std::vector<Entry>::const_iterator end() const { return m_entries.end(); }

private:
    std::vector<Entry> m_entries;
};
