#pragma once

#include "SelectionItem.h"

class WeektimingSelectionViewController;

// Hears the selection screen's entries when the user goes back; optional.
class WeektimingSelectionDelegate {
public:
    virtual ~WeektimingSelectionDelegate() = default;
    virtual void weektimingSelection(WeektimingSelectionViewController*, const SelectionItem::Items& result) {}
};
