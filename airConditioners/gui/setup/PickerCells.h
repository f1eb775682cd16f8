#pragma once

#include <QString>

class LocationNode;
class TableView;
class TableViewCell;

// The row of a place in the pickers: the node's title in grey on a clear background.
namespace PickerCells {

constexpr double kCaptionFontSize = 14;
TableViewCell* placeCell(TableView* tableView, const LocationNode& node);
QString title(const LocationNode& node);

}  // namespace PickerCells
