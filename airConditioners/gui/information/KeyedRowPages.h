#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

// A long list known by its rows' keys, whose records are read a page at a time when first
// asked for. Only the pages used last are kept, so what the list holds stays bounded by what
// is shown, however long the list. The keys are the list as it was when they were read: a
// row gone from the store since then reads as nothing, and says so.
template <typename Record>
class KeyedRowPages {
public:
    // Reads the records of the keys that still exist, by key.
    using Loader = std::function<std::map<long long, Record>(const std::vector<long long>& keys)>;

    KeyedRowPages(int pageRows, std::size_t pagesKept)
        : m_pageRows(std::max(1, pageRows)), m_pagesKept(std::max<std::size_t>(1, pagesKept))
    {
    }

    void reset(std::vector<long long> keys, Loader loader)
    {
        m_keys = std::move(keys);
        m_loader = std::move(loader);
        m_pages.clear();
        m_foundGone = false;
    }
    int size() const { return int(m_keys.size()); }

    // The record at the index, its page read when not held; nullopt out of range and for a
    // row gone from the store.
    std::optional<Record> at(int index)
    {
        if (index < 0 || index >= size())
            return std::nullopt;
        const int pageIndex = index / m_pageRows;
        auto found = m_pages.find(pageIndex);
        if (found == m_pages.end())
            found = readPage(pageIndex);
        found->second.lastUse = ++m_uses;
        return found->second.rows[std::size_t(index - pageIndex * m_pageRows)];
    }

    // Takes the row out of the list (its record was deleted): the rows after it move up one.
    void erase(int index)
    {
        if (index < 0 || index >= size())
            return;
        m_keys.erase(m_keys.begin() + index);
        // The pages from the row's on hold shifted rows.
        m_pages.erase(m_pages.lower_bound(index / m_pageRows), m_pages.end());
    }

    bool foundRowsGone() const { return m_foundGone; }
    std::size_t pagesHeld() const { return m_pages.size(); }

private:
    struct Page {
        std::vector<std::optional<Record>> rows;
        unsigned long lastUse = 0;
    };

    typename std::map<int, Page>::iterator readPage(int pageIndex)
    {
        if (m_pages.size() >= m_pagesKept) {
            auto oldest = std::min_element(m_pages.begin(), m_pages.end(), [](const auto& a, const auto& b) {
                return a.second.lastUse < b.second.lastUse;
            });
            m_pages.erase(oldest);
        }
        const auto first = m_keys.begin() + std::ptrdiff_t(pageIndex) * m_pageRows;
        const std::vector<long long> keys(first, first + std::min<std::ptrdiff_t>(m_pageRows, m_keys.end() - first));
        std::map<long long, Record> records = m_loader ? m_loader(keys) : std::map<long long, Record>{};
        Page page;
        page.rows.reserve(keys.size());
        for (const long long key : keys) {
            auto record = records.find(key);
            if (record == records.end()) {
                m_foundGone = true;
                page.rows.emplace_back(std::nullopt);
            } else {
                page.rows.emplace_back(std::move(record->second));
            }
        }
        return m_pages.emplace(pageIndex, std::move(page)).first;
    }

    int m_pageRows;
    std::size_t m_pagesKept;
    std::vector<long long> m_keys;
    Loader m_loader;
    std::map<int, Page> m_pages;
    unsigned long m_uses = 0;
    bool m_foundGone = false;
};
