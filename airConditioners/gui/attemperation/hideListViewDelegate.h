#pragma once

// How the temperature panel asks the powered-on page to close its open drop-down lists.
class hideListViewDelegate {
public:
    virtual ~hideListViewDelegate() = default;
    virtual void hideListView() = 0;
};
