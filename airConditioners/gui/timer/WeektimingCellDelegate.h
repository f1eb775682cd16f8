#pragma once

#include "kit/IndexPath.h"

class WeektimingCell;

// Hears a row's switch; optional.
class WeektimingCellDelegate {
public:
    virtual ~WeektimingCellDelegate() = default;
    virtual void weektimingCell(WeektimingCell*, const IndexPath& indexPath, bool status) {}
};
