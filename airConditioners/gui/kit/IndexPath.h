#pragma once

// A row of a table: its section and its row within the section.
struct IndexPath {
    int section = 0;
    int row = 0;

    bool operator==(const IndexPath& other) const { return section == other.section && row == other.row; }
    bool operator!=(const IndexPath& other) const { return !(*this == other); }
    bool operator<(const IndexPath& other) const
    {
        return section != other.section ? section < other.section : row < other.row;
    }
};
