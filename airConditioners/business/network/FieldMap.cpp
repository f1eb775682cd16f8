/*
 * Keeps fields in a vector searched from the front by exact key; every insertion goes through set,
 * so a key occurs at most once.
 */
#include "FieldMap.h"

#include <algorithm>

FieldMap::FieldMap(std::initializer_list<Entry> entries)
{
    // A key listed twice keeps its first position but takes its last value.
    for (const auto& entry : entries)
        set(entry.first, entry.second);
}

void FieldMap::set(const std::string& key, FieldValue value)
{
    for (auto& entry : m_entries) {
        if (entry.first == key) {
            entry.second = std::move(value);
            return;
        }
    }
    m_entries.emplace_back(key, std::move(value));
}

const FieldValue* FieldMap::find(const std::string& key) const
{
    for (const auto& entry : m_entries)
        if (entry.first == key)
            return &entry.second;
    // A found pointer leads into the vector, so a later set or erase can invalidate it.
    return nullptr;
}

bool FieldMap::erase(const std::string& key)
{
    const auto found = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.first == key; });
    if (found == m_entries.end())
        return false;
    m_entries.erase(found);
    return true;
}
